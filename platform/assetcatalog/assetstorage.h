#pragma once

#include "foundation/result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

class AssetTree;
class AssetTreeIterator;

namespace assetcatalog {

// Keys are ordered by their bytes (unsigned), a key that is a prefix of another first.
struct KeyLess
{
    bool operator()(const QByteArray &a, const QByteArray &b) const
    {
        const int n = std::memcmp(a.constData(), b.constData(), size_t(std::min(a.size(), b.size())));
        return n != 0 ? n < 0 : a.size() < b.size();
    }
};

using Entries = std::map<QByteArray, QByteArray, KeyLess>;

enum class Mode { ReadOnly, Writable };

} // namespace assetcatalog

// A catalogue storage file: named trees of key/value entries (format in README.md beside this file).
// The whole file is held in memory; a writable storage writes its file once, atomically, when it is
// closed and something changed. Close the trees before the storage.
class AssetStorage final
{
public:
    using Mode = assetcatalog::Mode;

    // None when the file is missing, unreadable or not a well-formed storage.
    static std::unique_ptr<AssetStorage> open(const QString &path, Mode mode);
    // A new, empty, writable storage; the file appears when the storage is closed.
    static std::unique_ptr<AssetStorage> create(const QString &path);
    // A writable storage read from the file at `path` that never writes that file: its changes are
    // taken with serialize() by a caller that writes them elsewhere. None where open() gives none.
    static std::unique_ptr<AssetStorage> openDetached(const QString &path);

    ~AssetStorage();
    AssetStorage(const AssetStorage &) = delete;
    AssetStorage &operator=(const AssetStorage &) = delete;

    QString path() const { return m_path; }
    bool isWritable() const { return m_mode == Mode::Writable; }
    QStringList treeNames() const; // in byte order of the names

    // None when the storage has no tree of that name, or a writable tree is asked of a read-only storage.
    std::unique_ptr<AssetTree> openTree(const QString &name, Mode mode);
    // A new empty tree; none when the storage is read-only or already holds that name.
    std::unique_ptr<AssetTree> createTree(const QString &name);

    // Writes the file when the storage is writable and changed; a failure (with the file named) only
    // when that write failed. Later calls do nothing and answer the first result.
    Result<void> close();

    // The bytes the storage would write now (the file format); for tests and the dump tool.
    QByteArray serialize() const;

private:
    struct State;
    AssetStorage(QString path, Mode mode);

    QString m_path;
    Mode m_mode;
    std::shared_ptr<State> m_state;
    std::optional<Result<void>> m_closed;
    bool m_writesFile = true;
};

// One named tree of a storage. Changes go straight into the storage's memory.
class AssetTree final
{
public:
    using Mode = assetcatalog::Mode;

    QString name() const { return m_name; }
    bool isWritable() const { return m_mode == Mode::Writable && m_entries; }
    qsizetype count() const { return m_entries ? qsizetype(m_entries->size()) : 0; }

    // Iterates every entry from the first, in key byte order.
    AssetTreeIterator iterator();
    std::optional<QByteArray> value(const QByteArray &key) const;
    // Replaces the value under the key, or adds the entry; the new value may have any size.
    // False for a read-only or closed tree, or an empty key.
    bool setValue(const QByteArray &key, const QByteArray &value);
    // After this the handle answers nothing; the changes stay with the storage.
    void close();

private:
    friend class AssetStorage;
    friend class AssetTreeIterator;
    AssetTree(QString name, Mode mode, std::shared_ptr<assetcatalog::Entries> entries,
              std::shared_ptr<bool> dirty);

    QString m_name;
    Mode m_mode;
    std::shared_ptr<assetcatalog::Entries> m_entries;
    std::shared_ptr<bool> m_dirty;
};

// Walks a tree in key byte order. The value under the iterator may be changed in place (same size)
// through mutableValue(); setValue() on the tree does not disturb the walk.
class AssetTreeIterator final
{
public:
    bool isAtEnd() const;
    void next();
    QByteArray key() const;
    qsizetype keySize() const;
    const char *value() const;
    qsizetype valueSize() const;
    // Null on a read-only tree or at the end. Valid until the entry's value is replaced.
    char *mutableValue();

private:
    friend class AssetTree;
    AssetTreeIterator(std::shared_ptr<assetcatalog::Entries> entries, bool writable,
                      std::shared_ptr<bool> dirty);

    std::shared_ptr<assetcatalog::Entries> m_entries;
    bool m_writable;
    std::shared_ptr<bool> m_dirty;
    assetcatalog::Entries::iterator m_it;
};
