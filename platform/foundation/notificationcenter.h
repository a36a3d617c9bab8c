#pragma once

#include "plistvalue.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct Notification
{
    QString name;
    const void *object = nullptr; // the sender, compared by identity only
    PlistDict userInfo;
    // What a layer above posts along that is no property-list value (the in-host object layer's own
    // notification object, kept alive until every observer, also a deferred one, has seen it).
    std::shared_ptr<const void> payload;
};

// In-process notifications by name. Observers run on the posting thread, in the order they were
// added, unless they asked for the main thread. An observer removed while a notification is being
// delivered, before its turn or before a deferred delivery runs, is not called; one added during a
// post sees the next post.
class NotificationCenter final
{
public:
    using Token = std::uint64_t;
    using Handler = std::function<void(const Notification &)>;
    enum class Delivery { PostingThread, MainThread };

    static NotificationCenter &defaultCenter();

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter &) = delete;
    NotificationCenter &operator=(const NotificationCenter &) = delete;

    // object: only notifications from this sender (null: from any sender).
    Token addObserver(const QString &name, const void *object, Handler handler,
                      Delivery delivery = Delivery::PostingThread);
    void removeObserver(Token token);

    void post(const QString &name, const void *object = nullptr, const PlistDict &userInfo = {});
    void post(const Notification &note);

private:
    struct Observer
    {
        Token token;
        QString name;
        const void *object;
        std::shared_ptr<Handler> handler;
        Delivery delivery;
        // Cleared on removal; a post in progress checks it before each call.
        std::shared_ptr<std::atomic<bool>> registered;
    };
    std::mutex m_mutex;
    std::vector<Observer> m_observers;
    Token m_next = 1;
};
