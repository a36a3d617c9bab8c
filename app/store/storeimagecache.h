#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// The store's remote images, loaded once per address: decoded images in memory, the downloaded
// bytes in a folder that outlives the process, and one download per address however many ask.
// Used on the main thread only.
class StoreImageCache final
{
public:
    using Completion = std::function<void(std::optional<QImage>)>;

    static StoreImageCache &shared();

    // A cache of its own (tests make a second one to see what the folder holds).
    explicit StoreImageCache(int memoryLimit = 200);
    ~StoreImageCache();
    StoreImageCache(const StoreImageCache &) = delete;
    StoreImageCache &operator=(const StoreImageCache &) = delete;

    // The image, or none; before this returns when it is in memory or on disk, else later on the
    // main thread. Completions for one address run in the order of the calls. An address that is
    // not https gives no image and nothing is sent.
    void image(const QUrl &url, Completion completion);

    // "<caches>/Tintora/StoreImageCache".
    static QString diskFolder();
    // The file name of an address: its Base64 text with "/" written as "_".
    static QString diskFileName(const QUrl &url);

private:
    void finished(const QString &key, const QByteArray &data);

    QCache<QString, QImage> m_memory;
    QString m_diskDir;
    std::unique_ptr<QNetworkAccessManager> m_session;
    QHash<QString, QList<Completion>> m_inflight;
    std::shared_ptr<bool> m_alive;
};
