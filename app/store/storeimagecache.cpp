#include "storeimagecache.h"

#include "foundation/dispatch.h"
#include "foundation/folders.h"
#include "foundation/standardpaths.h"
#include "network/boundedreply.h"
#include "storeapi.h"
#include "storelogging.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <mutex>

namespace {

// Set on the main thread while decodes run on the pool.
std::mutex g_decodeObserverMutex;
std::function<void(const QByteArray &)> g_decodeObserver;

// The file's bytes, or none when it is missing, unreadable or larger than any image we take.
std::optional<QByteArray> readImageFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > StoreImageCache::kMaxImageBytes)
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// The format a store image's leading bytes declare, among those the store serves: "webp" for a RIFF
// container of WebP, "jpeg" for a JPEG stream; empty for anything else.
QByteArray servedFormat(const QByteArray &bytes)
{
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return QByteArrayLiteral("webp");
    if (bytes.startsWith("\xff\xd8\xff"))
        return QByteArrayLiteral("jpeg");
    return {};
}

} // namespace

StoreImageCache &StoreImageCache::shared()
{
    static StoreImageCache *instance = new StoreImageCache;
    return *instance;
}

StoreImageCache::StoreImageCache(qsizetype memoryBudget)
    : m_memory(memoryBudget), m_diskDir(diskFolder()), m_session(std::make_unique<QNetworkAccessManager>()),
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

void StoreImageCache::setDecodeObserverForTesting(std::function<void(const QByteArray &bytes)> observer)
{
    std::lock_guard lock(g_decodeObserverMutex);
    g_decodeObserver = std::move(observer);
}

std::optional<QImage> StoreImageCache::decode(const QByteArray &bytes)
{
    std::function<void(const QByteArray &)> observer;
    {
        std::lock_guard lock(g_decodeObserverMutex);
        observer = g_decodeObserver;
    }
    if (observer)
        observer(bytes);
    // The store serves its images as WebP and JPEG only: no other reader the machine has (SVG, TIFF,
    // TGA, ICNS, MNG, ...) ever sees a downloaded file.
    const QByteArray format = servedFormat(bytes);
    if (format.isEmpty())
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    // A small file can declare a huge image (a few kilobytes of PNG decode to gigabytes): the header's
    // dimensions decide before any pixel is decoded.
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.width() > kMaxDeclaredSide || declared.height() > kMaxDeclaredSide ||
        qint64(declared.width()) * declared.height() > kMaxDeclaredPixels) {
        qCDebug(lcStore) << "A store image declaring" << declared << "was refused";
        return std::nullopt;
    }
    if (declared.width() > kLargestShown.width() || declared.height() > kLargestShown.height())
        reader.setScaledSize(declared.scaled(kLargestShown, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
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
    const auto waiting = m_inflight.find(key);
    if (waiting != m_inflight.end()) {
        waiting->append(std::move(completion));
        return;
    }
    m_inflight.insert(key, {std::move(completion)});

    // The file from an earlier download, read and decoded on the pool; without one, the network.
    const QString path = m_diskDir + QLatin1Char('/') + diskFileName(url);
    dispatch::globalAsync([this, alive = std::weak_ptr<bool>(m_alive), key, url, path] {
        std::optional<QImage> image;
        if (const std::optional<QByteArray> bytes = readImageFile(path))
            image = decode(*bytes);
        dispatch::mainAsync([this, alive, key, url, image = std::move(image)] {
            const std::shared_ptr<bool> isAlive = alive.lock();
            if (!isAlive || !*isAlive)
                return;
            if (image)
                deliver(key, image);
            else
                download(key, url);
        });
    });
}

void StoreImageCache::download(const QString &key, const QUrl &url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    const QString path = m_diskDir + QLatin1Char('/') + diskFileName(url);
    network::collect(
        m_session->get(request), kMaxImageBytes,
        [this, alive = std::weak_ptr<bool>(m_alive), key, path](QNetworkReply *reply,
                                                                network::BoundedBody body) {
            reply->deleteLater();
            if (body.tooLarge)
                qCDebug(lcStore) << "A store image passed" << kMaxImageBytes << "bytes and was cut off";
            // Whatever the status: a body that decodes as an image counts, anything else is no image.
            dispatch::globalAsync([this, alive, key, path, data = std::move(body.data)] {
                std::optional<QImage> image;
                if (!data.isEmpty())
                    image = decode(data);
                if (image) {
                    QFile file(path);
                    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                        file.write(data); // a failed write (a name too long for the file system) is ignored
                }
                dispatch::mainAsync([this, alive, key, image = std::move(image)] {
                    const std::shared_ptr<bool> isAlive = alive.lock();
                    if (isAlive && *isAlive)
                        deliver(key, image);
                });
            });
        });
}

void StoreImageCache::deliver(const QString &key, const std::optional<QImage> &image)
{
    const QList<Completion> completions = m_inflight.take(key);
    // Kept at its decoded size; an image larger than the whole budget is handed on but not kept.
    if (image)
        m_memory.insert(key, new QImage(*image), qsizetype(image->sizeInBytes()));
    for (const Completion &completion : completions)
        completion(image);
}
