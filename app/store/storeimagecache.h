#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// The store's remote images, loaded once per address: decoded images in memory, the downloaded
// bytes in a folder that outlives the process, and one download per address however many ask.
// Used on the main thread; files are read and images decoded on the shared pool.
class StoreImageCache final
{
public:
    using Completion = std::function<void(std::optional<QImage>)>;

    // What the cache holds and takes, well above any cover or screenshot the store shows: the decoded
    // images kept in memory, the bytes of one image file, and the dimensions an image file may
    // declare. An image larger than kLargestShown is decoded at that size (aspect kept).
    static constexpr qsizetype kMemoryBudget = qsizetype(128) << 20;
    static constexpr qint64 kMaxImageBytes = qint64(16) << 20;
    static constexpr int kMaxDeclaredSide = 8192;
    static constexpr qint64 kMaxDeclaredPixels = qint64(5120) * 2880;
    static constexpr QSize kLargestShown{3840, 2160};

    static StoreImageCache &shared();

    // A cache of its own (tests make a second one to see what the folder holds), keeping at most
    // memoryBudget bytes of decoded images.
    explicit StoreImageCache(qsizetype memoryBudget = kMemoryBudget);
    ~StoreImageCache();
    StoreImageCache(const StoreImageCache &) = delete;
    StoreImageCache &operator=(const StoreImageCache &) = delete;

    // The image, or none; before this returns when it is in memory, else later on the main thread.
    // Completions for one address run in the order of the calls. An address that is not https gives
    // no image and nothing is sent.
    void image(const QUrl &url, Completion completion);

    // The decoded bytes the memory holds now.
    qsizetype memoryBytes() const { return m_memory.totalCost(); }

    // An image file's bytes decoded within the limits above; none for bytes that are no WebP or JPEG
    // image (the forms the store serves) or declare dimensions past the limits (refused before
    // anything is decoded). Safe on any thread.
    static std::optional<QImage> decode(const QByteArray &bytes);

    // "<caches>/Tintora/StoreImageCache".
    static QString diskFolder();
    // The file name of an address: its Base64 text with "/" written as "_".
    static QString diskFileName(const QUrl &url);

    // Tests only: called at every decode with the bytes decoded, on the thread that decodes. A cache
    // gone may still have a decode running on the pool, so the observer holds what it needs by value.
    static void setDecodeObserverForTesting(std::function<void(const QByteArray &bytes)> observer);

private:
    void download(const QString &key, const QUrl &url);
    void deliver(const QString &key, const std::optional<QImage> &image);

    QCache<QString, QImage> m_memory;
    QString m_diskDir;
    std::unique_ptr<QNetworkAccessManager> m_session;
    QHash<QString, QList<Completion>> m_inflight;
    std::shared_ptr<bool> m_alive;
};
