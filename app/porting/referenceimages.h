#pragma once

#include "filelisting.h"
#include "foundation/keptfile.h"
#include "imagefile.h"

#include <QHash>
#include <QString>
#include <memory>
#include <mutex>
#include <shared_mutex>

// Tintora's reference images, decoded once and kept between applies: every apply recolours the same
// images, and reading and decoding their references was a large share of each image's work. A kept
// image is used only while its file is the one it was read from; at most kMaxKeptBytes of decoded
// pixels are kept, and images beyond that are decoded for each use.
class ReferenceImages final
{
public:
    static constexpr qint64 kMaxKeptBytes = qint64(48) << 20;

    enum class State { Missing, Unreadable, Undecodable, Decoded };
    struct Image
    {
        State state = State::Missing;
        std::shared_ptr<const imagefile::File> file; // with Decoded only
    };

    static ReferenceImages &shared();
    ReferenceImages() = default;
    ReferenceImages(const ReferenceImages &) = delete;
    ReferenceImages &operator=(const ReferenceImages &) = delete;

    // The image at `path` as it is now.
    Image image(const QString &path);
    // The decoded pixels kept now.
    qint64 keptBytes() const;

    // While one is held, exists() answers from a listing of Tintora's image folder, made when the
    // Listing is: an apply asks about each of hundreds of images in several of its version folders.
    class Listing
    {
    public:
        explicit Listing(const QString &folder);
        ~Listing();
        Listing(const Listing &) = delete;
        Listing &operator=(const Listing &) = delete;

    private:
        std::shared_ptr<const FileListing> m_files;
    };
    // Whether a file is at `path`: from the listing held for a plain path below its folder, else
    // asked of the file system.
    bool exists(const QString &path) const;

private:
    struct Entry
    {
        keptfile::Identity identity;
        qint64 bytes = 0;
        std::shared_ptr<const imagefile::File> file;
    };
    mutable std::shared_mutex m_mutex;
    QHash<QString, Entry> m_entries;
    qint64 m_keptBytes = 0;
    std::shared_ptr<const FileListing> m_listed;
};
