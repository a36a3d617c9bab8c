#include "storeimagecache.h"

#include "foundation/folders.h"
#include "foundation/standardpaths.h"
#include "storeapi.h"
#include "storelogging.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

StoreImageCache &StoreImageCache::shared()
{
    static StoreImageCache *instance = new StoreImageCache;
    return *instance;
}

StoreImageCache::StoreImageCache(int memoryLimit)
    : m_memory(memoryLimit), m_diskDir(diskFolder()), m_session(std::make_unique<QNetworkAccessManager>()),
      m_alive(std::make_shared<bool>(true))
{
    m_session->setTransferTimeout(60 * 1000);
    m_session->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    // Without the folder the cache works from memory and the network alone.
    if (!folders::makePath(m_diskDir))
        qCDebug(lcStore) << "The store image cache folder could not be made";
}

StoreImageCache::~StoreImageCache()
{
    *m_alive = false;
}

QString StoreImageCache::diskFolder()
{
    return standardpaths::caches() + QStringLiteral("/Tintora/StoreImageCache");
}

QString StoreImageCache::diskFileName(const QUrl &url)
{
    QByteArray name = url.toString(QUrl::FullyEncoded).toUtf8().toBase64();
    name.replace('/', '_');
    return QString::fromLatin1(name);
}

void StoreImageCache::image(const QUrl &url, Completion completion)
{
    const QString key = url.toString(QUrl::FullyEncoded);
    if (!StoreAPI::usableURL(key.toUtf8())) {
        completion(std::nullopt);
        return;
    }
    if (const QImage *cached = m_memory.object(key)) {
        completion(*cached);
        return;
    }
    QFile file(m_diskDir + QLatin1Char('/') + diskFileName(url));
    if (file.open(QIODevice::ReadOnly)) {
        QImage image;
        if (image.loadFromData(file.readAll())) {
            m_memory.insert(key, new QImage(image));
            completion(image);
            return;
        }
    }
    const auto waiting = m_inflight.find(key);
    if (waiting != m_inflight.end()) {
        waiting->append(std::move(completion));
        return;
    }
    m_inflight.insert(key, {std::move(completion)});

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    QNetworkReply *reply = m_session->get(request);
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [this, alive = std::weak_ptr<bool>(m_alive), reply, key] {
                         reply->deleteLater();
                         const QByteArray data = reply->readAll();
                         if (const auto isAlive = alive.lock(); isAlive && *isAlive)
                             finished(key, data);
                     });
}

void StoreImageCache::finished(const QString &key, const QByteArray &data)
{
    const QList<Completion> completions = m_inflight.take(key);
    // Whatever the status: a body that decodes as an image counts, anything else is no image.
    QImage image;
    std::optional<QImage> result;
    if (!data.isEmpty() && image.loadFromData(data)) {
        result = image;
        m_memory.insert(key, new QImage(image));
        QFile file(m_diskDir + QLatin1Char('/') + diskFileName(QUrl(key)));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(data); // a failed write (a name too long for the file system) is ignored
    }
    for (const Completion &completion : completions)
        completion(result);
}
