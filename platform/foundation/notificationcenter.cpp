/*
 * Keeps a list of observers under one mutex and hands each posted notification to those whose name
 * and sender match. post() copies the matches under the lock and calls them after releasing it,
 * either directly or through the main thread's queue. The copies share the handler and the
 * registered flag with the list entry, so a removal also reaches a post under way.
 */
#include "notificationcenter.h"

#include "dispatch.h"

NotificationCenter &NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const QString &name, const void *object,
                                                          Handler handler, Delivery delivery)
{
    std::lock_guard lock(m_mutex);
    const Token t = m_next++;
    m_observers.push_back({t, name, object, std::make_shared<Handler>(std::move(handler)), delivery,
                           std::make_shared<std::atomic<bool>>(true)});
    return t;
}

void NotificationCenter::removeObserver(Token token)
{
    std::lock_guard lock(m_mutex);
    // The flag is cleared before the entry goes, as copies held by a running post see nothing
    // else. An unknown token changes nothing.
    std::erase_if(m_observers, [token](const Observer &o) {
        if (o.token != token)
            return false;
        *o.registered = false;
        return true;
    });
}

void NotificationCenter::post(const QString &name, const void *object, const PlistDict &userInfo)
{
    post(Notification{name, object, userInfo, {}});
}

void NotificationCenter::post(const Notification &note)
{
    std::vector<Observer> matching;
    {
        // Handlers run outside the lock so they may add or remove observers.
        std::lock_guard lock(m_mutex);
        for (const Observer &o : m_observers) {
            if (o.name == note.name && (!o.object || o.object == note.object))
                matching.push_back(o);
        }
    }
    // An earlier handler may have removed a later observer; it must not be called after that.
    for (const Observer &o : matching) {
        if (!*o.registered)
            continue;
        // A post from the main thread calls these observers directly, before post() returns.
        if (o.delivery == Delivery::MainThread && !dispatch::isMainThread()) {
            dispatch::mainAsync([handler = o.handler, registered = o.registered, note] {
                if (*registered)
                    (*handler)(note);
            });
        } else {
            (*o.handler)(note);
        }
    }
}
