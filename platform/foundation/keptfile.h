#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <mutex>
#include <optional>

struct stat;

// What is read from a file kept while the file stays the same one, so a file read on every use
// is parsed once.
namespace keptfile {

// A file replaced or written again differs in one of these, short of a rewrite of the same size
// within one tick of the file system's clock.
struct Identity
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modified = 0; // nanoseconds
    qint64 changed = 0;  // nanoseconds
    bool operator==(const Identity &) const = default;
};

// None when the file cannot be looked at.
std::optional<Identity> identityOf(const QString &path);
Identity identityOf(const struct stat &status);

template<typename T> class Kept
{
public:
    using Reader = std::function<std::optional<T>(const QString &path)>;

    // What read() gave for this file when it is still the same one; else what read() gives now,
    // kept unless it is none. None, without reading, when the file cannot be looked at.
    std::optional<T> value(const QString &path, const Reader &read)
    {
        // Looked at before it is read: a file replaced meanwhile is kept under its old identity
        // and so read again next time, never taken for the new one.
        const std::optional<Identity> identity = identityOf(path);
        if (!identity)
            return std::nullopt;
        {
            const std::lock_guard lock(m_mutex);
            if (const auto it = m_kept.constFind(path); it != m_kept.cend() && it->first == *identity)
                return it->second;
        }
        std::optional<T> fresh = read(path);
        const std::lock_guard lock(m_mutex);
        if (fresh)
            m_kept.insert(path, {*identity, *fresh});
        else
            m_kept.remove(path);
        return fresh;
    }

private:
    std::mutex m_mutex;
    QHash<QString, std::pair<Identity, T>> m_kept;
};

} // namespace keptfile
