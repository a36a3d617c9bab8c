/*
 * Keeps decoded images by path, so that many tasks can share one decoding. A lookup compares the
 * identity of the file on disk with the kept one, and decodes again when they differ. Reading and
 * decoding happen outside the lock, so two tasks may decode the same file at once, and the first
 * to finish is kept. A Listing publishes a folder's contents for exists to consult while it lives.
 * One mutex guards the entries, their byte count and the current listing.
 */
#include "referenceimages.h"

#include <QFile>
#include <sys/stat.h>

ReferenceImages &ReferenceImages::shared()
{
    // Never destroyed: image tasks on the pool may still ask while the process ends.
    static ReferenceImages *images = new ReferenceImages;
    return *images;
}

ReferenceImages::Image ReferenceImages::image(const QString &path)
{
    struct stat st
    {
    };
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) {
        // The file is gone, so its entry goes too, and its bytes come off the total.
        const std::lock_guard lock(m_mutex);
        if (const auto it = m_entries.constFind(path); it != m_entries.cend()) {
            m_keptBytes -= it->bytes;
            m_entries.erase(it);
        }
        return {State::Missing, nullptr};
    }
    const keptfile::Identity now = keptfile::identityOf(st);
    {
        // Looked up under a shared lock: every image task asks at once.
        const std::shared_lock lock(m_mutex);
        const auto it = m_entries.constFind(path);
        if (it != m_entries.cend() && it->identity == now)
            return {State::Decoded, it->file};
    }
    {
        const std::lock_guard lock(m_mutex);
        // Tested again under the exclusive lock: between the two locks another task may have
        // replaced the stale entry with a current one, which must stay.
        if (const auto it = m_entries.constFind(path); it != m_entries.cend() && it->identity != now) {
            m_keptBytes -= it->bytes;
            m_entries.erase(it);
        }
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {State::Unreadable, nullptr};
    // Kept under what was opened, should the file have been replaced since the test above.
    if (::fstat(file.handle(), &st) != 0)
        return {State::Unreadable, nullptr};
    Entry entry{keptfile::identityOf(st), 0, nullptr};
    std::optional<imagefile::File> decoded = imagefile::decode(file.readAll());
    if (!decoded)
        return {State::Undecodable, nullptr};
    // The limit counts pixel memory over all frames, not the size of the file.
    for (const imagefile::Frame &frame : decoded->frames)
        entry.bytes += frame.image.sizeInBytes();
    entry.file = std::make_shared<const imagefile::File>(std::move(*decoded));
    const std::lock_guard lock(m_mutex);
    // Nothing is evicted to make room. An image that would pass the limit is still returned, but
    // it lives only as long as its callers hold it and is decoded again next time.
    if (!m_entries.contains(path) && m_keptBytes + entry.bytes <= kMaxKeptBytes) {
        m_keptBytes += entry.bytes;
        m_entries.insert(path, entry);
    }
    return {State::Decoded, entry.file};
}

qint64 ReferenceImages::keptBytes() const
{
    const std::shared_lock lock(m_mutex);
    return m_keptBytes;
}

ReferenceImages::Listing::Listing(const QString &folder)
    : m_files(std::make_shared<const FileListing>(QStringList{folder},
                                                  QDir::Files | QDir::Hidden | QDir::System, true))
{
    ReferenceImages &images = shared();
    const std::lock_guard lock(images.m_mutex);
    // Replaces any earlier listing; the folder has been read before the lock is taken, so lookups
    // do not wait for the disk.
    images.m_listed = m_files;
}

ReferenceImages::Listing::~Listing()
{
    ReferenceImages &images = shared();
    // Compared by pointer, so only the listing this object published is withdrawn.
    const std::lock_guard lock(images.m_mutex);
    // A later listing in the meantime stays.
    if (images.m_listed == m_files)
        images.m_listed.reset();
}

bool ReferenceImages::exists(const QString &path) const
{
    // The copied pointer keeps the listing alive after the lock is released, even if its Listing
    // ends during the test.
    std::shared_ptr<const FileListing> listed;
    {
        const std::shared_lock lock(m_mutex);
        listed = m_listed;
    }
    return FileListing::exists(listed.get(), path);
}
