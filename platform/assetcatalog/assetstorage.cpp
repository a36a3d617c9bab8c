/*
 * Loads a catalogue file into sorted in-memory maps, hands out tree handles and iterators onto
 * those maps, and turns them back into the same byte format. open() accepts a file after its
 * magic, checksum and structure have all passed. Changes made through a tree or an iterator land
 * directly in the shared maps and raise one dirty flag that the storage also holds. close()
 * decides from that flag whether to write and keeps its first result, so a change made after it
 * stays in memory.
 */
#include "assetstorage.h"

#include "assetcataloglogging.h"
#include "foundation/atomicfile.h"

#include <QFile>
#include <zlib.h>

namespace {

const char kMagic[8] = {'T', 'N', 'T', 'C', 'A', 'T', 'L', 'G'};
constexpr quint32 kFormatVersion = 1;

// Stores the low byte first whatever the host's byte order: 0x01020304 is appended as 04 03 02 01.
void putU32(QByteArray &out, quint32 v)
{
    const char b[4] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char((v >> 24) & 0xff)};
    out.append(b, 4);
}

// Bounds-checked reading of the file image; every failure makes the whole file unreadable.
class Reader
{
public:
    explicit Reader(const QByteArray &bytes, qsizetype end) : m_bytes(bytes), m_end(end) {}

    bool u32(quint32 &v)
    {
        if (m_end - m_pos < 4)
            return false;
        const auto *p = reinterpret_cast<const uchar *>(m_bytes.constData() + m_pos);
        v = quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
        m_pos += 4;
        return true;
    }
    bool bytes(quint32 n, QByteArray &out)
    {
        // The length is compared with the bytes left instead of being added to the position first;
        // with 10 left, 11 is refused and the position does not move.
        if (m_end - m_pos < qsizetype(n))
            return false;
        out = QByteArray(m_bytes.constData() + m_pos, n);
        m_pos += n;
        return true;
    }
    bool skip(qsizetype n)
    {
        if (m_end - m_pos < n)
            return false;
        m_pos += n;
        return true;
    }
    bool atEnd() const { return m_pos == m_end; }

private:
    const QByteArray &m_bytes;
    qsizetype m_end;
    qsizetype m_pos = 0;
};

quint32 checksum(const char *data, qsizetype size)
{
    return quint32(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(data), uInt(size)));
}

} // namespace

struct AssetStorage::State
{
    std::map<QByteArray, std::shared_ptr<assetcatalog::Entries>, assetcatalog::KeyLess> trees;
    // Shared with the trees and iterators, so a change through a handle is seen by close(), and
    // the flag outlives the storage if a handle does.
    std::shared_ptr<bool> dirty = std::make_shared<bool>(false);

    bool parse(const QByteArray &bytes);
};

bool AssetStorage::State::parse(const QByteArray &bytes)
{
    // The smallest file is 20 bytes: 8 of magic, then version, tree count and checksum at 4 each,
    // which is what an empty storage serializes to.
    if (bytes.size() < qsizetype(sizeof kMagic) + 12 ||
        std::memcmp(bytes.constData(), kMagic, sizeof kMagic) != 0)
        return false;
    const qsizetype body = bytes.size() - 4;
    Reader sum(bytes, bytes.size());
    quint32 stored = 0;
    if (!sum.skip(body) || !sum.u32(stored) || stored != checksum(bytes.constData(), body))
        return false;

    // This reader stops where the checksum starts, so no length can reach into it, and atEnd()
    // below means the trees filled the body exactly.
    Reader in(bytes, body);
    quint32 version = 0, treeCount = 0;
    if (!in.skip(sizeof kMagic) || !in.u32(version) || version != kFormatVersion || !in.u32(treeCount))
        return false;
    QByteArray previousName;
    for (quint32 t = 0; t < treeCount; ++t) {
        quint32 nameLength = 0, entryCount = 0;
        QByteArray name;
        if (!in.u32(nameLength) || nameLength == 0 || !in.bytes(nameLength, name) || !in.u32(entryCount))
            return false;
        if (t > 0 && !assetcatalog::KeyLess{}(previousName, name))
            return false; // names must be unique and in order
        auto entries = std::make_shared<assetcatalog::Entries>();
        QByteArray previousKey;
        for (quint32 e = 0; e < entryCount; ++e) {
            quint32 keyLength = 0, valueLength = 0;
            QByteArray key, value;
            if (!in.u32(keyLength) || keyLength == 0 || !in.bytes(keyLength, key) || !in.u32(valueLength) ||
                !in.bytes(valueLength, value))
                return false;
            // Strictly ascending keys also rule out duplicates, as KeyLess is false for equal
            // keys. The order makes the end hint right for each insertion, so building the map
            // stays linear.
            if (e > 0 && !assetcatalog::KeyLess{}(previousKey, key))
                return false;
            entries->emplace_hint(entries->end(), key, value);
            previousKey = key;
        }
        trees.emplace(name, std::move(entries));
        previousName = name;
    }
    return in.atEnd();
}

AssetStorage::AssetStorage(QString path, Mode mode)
    : m_path(std::move(path)), m_mode(mode), m_state(std::make_shared<State>())
{}

AssetStorage::~AssetStorage()
{
    // A caller that needs the outcome closes first; here a failure is only logged.
    if (const Result<void> closed = close(); !closed)
        qCWarning(lcAssetCatalog) << "catalogue closed unwritten:" << closed.error();
}

std::unique_ptr<AssetStorage> AssetStorage::open(const QString &path, Mode mode)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(lcAssetCatalog) << "cannot open catalogue" << path;
        return nullptr;
    }
    std::unique_ptr<AssetStorage> storage(new AssetStorage(path, mode));
    if (!storage->m_state->parse(file.readAll())) {
        qCWarning(lcAssetCatalog) << "not a catalogue storage:" << path;
        storage->m_closed = ResultOk; // nothing to write back
        return nullptr;
    }
    return storage;
}

std::unique_ptr<AssetStorage> AssetStorage::openDetached(const QString &path)
{
    // Writable mode makes the trees accept changes; the cleared m_writesFile then keeps close(),
    // and so the destructor, from writing them to the path.
    std::unique_ptr<AssetStorage> storage = open(path, Mode::Writable);
    if (storage)
        storage->m_writesFile = false;
    return storage;
}

std::unique_ptr<AssetStorage> AssetStorage::create(const QString &path)
{
    std::unique_ptr<AssetStorage> storage(new AssetStorage(path, Mode::Writable));
    *storage->m_state->dirty = true; // an empty storage is still written
    return storage;
}

QStringList AssetStorage::treeNames() const
{
    QStringList names;
    for (const auto &[name, entries] : m_state->trees)
        names.append(QString::fromUtf8(name));
    return names;
}

std::unique_ptr<AssetTree> AssetStorage::openTree(const QString &name, Mode mode)
{
    if (m_closed || (mode == Mode::Writable && !isWritable()))
        return nullptr;
    const auto it = m_state->trees.find(name.toUtf8());
    if (it == m_state->trees.end())
        return nullptr;
    return std::unique_ptr<AssetTree>(new AssetTree(name, mode, it->second, m_state->dirty));
}

std::unique_ptr<AssetTree> AssetStorage::createTree(const QString &name)
{
    const QByteArray key = name.toUtf8();
    if (m_closed || !isWritable() || key.isEmpty() || m_state->trees.count(key))
        return nullptr;
    auto entries = std::make_shared<assetcatalog::Entries>();
    m_state->trees.emplace(key, entries);
    *m_state->dirty = true;
    return std::unique_ptr<AssetTree>(new AssetTree(name, Mode::Writable, entries, m_state->dirty));
}

// Walks the maps in KeyLess order, which is the order parse() insists on, so equal contents give
// equal bytes.
QByteArray AssetStorage::serialize() const
{
    QByteArray out(kMagic, sizeof kMagic);
    putU32(out, kFormatVersion);
    putU32(out, quint32(m_state->trees.size()));
    for (const auto &[name, entries] : m_state->trees) {
        putU32(out, quint32(name.size()));
        out.append(name);
        putU32(out, quint32(entries->size()));
        for (const auto &[key, value] : *entries) {
            putU32(out, quint32(key.size()));
            out.append(key);
            putU32(out, quint32(value.size()));
            out.append(value);
        }
    }
    // The sum is computed before its own four bytes are appended, so it covers the same range that
    // parse() checks.
    putU32(out, checksum(out.constData(), out.size()));
    return out;
}

Result<void> AssetStorage::close()
{
    if (m_closed)
        return *m_closed;
    Result<void> written;
    if (isWritable() && m_writesFile && *m_state->dirty) {
        written = atomicfile::write(m_path, serialize());
        if (!written)
            qCWarning(lcAssetCatalog) << "cannot write catalogue" << m_path << written.error();
        *m_state->dirty = false;
    }
    // A failed write is recorded as well, so neither a second close() nor the destructor tries it
    // again.
    m_closed = written;
    return written;
}

AssetTree::AssetTree(QString name, Mode mode, std::shared_ptr<assetcatalog::Entries> entries,
                     std::shared_ptr<bool> dirty)
    : m_name(std::move(name)), m_mode(mode), m_entries(std::move(entries)), m_dirty(std::move(dirty))
{}

AssetTreeIterator AssetTree::iterator()
{
    return AssetTreeIterator(m_entries, isWritable(), m_dirty);
}

std::optional<QByteArray> AssetTree::value(const QByteArray &key) const
{
    if (!m_entries)
        return std::nullopt;
    const auto it = m_entries->find(key);
    if (it == m_entries->end())
        return std::nullopt;
    return it->second;
}

// Raises the dirty flag even when the new value equals the old one. Map nodes stay in place, so
// running iterators remain valid, and a key added ahead of one is met later in its walk.
bool AssetTree::setValue(const QByteArray &key, const QByteArray &value)
{
    if (!isWritable() || key.isEmpty())
        return false;
    (*m_entries)[key] = value;
    *m_dirty = true;
    return true;
}

void AssetTree::close()
{
    m_entries.reset();
}

AssetTreeIterator::AssetTreeIterator(std::shared_ptr<assetcatalog::Entries> entries, bool writable,
                                     std::shared_ptr<bool> dirty)
    : m_entries(std::move(entries)), m_writable(writable), m_dirty(std::move(dirty))
{
    // A closed tree passes null entries; m_it then stays unset, which is why isAtEnd() tests
    // m_entries before it.
    if (m_entries)
        m_it = m_entries->begin();
}

bool AssetTreeIterator::isAtEnd() const
{
    return !m_entries || m_it == m_entries->end();
}

void AssetTreeIterator::next()
{
    if (!isAtEnd())
        ++m_it;
}

QByteArray AssetTreeIterator::key() const
{
    // Empty means the end and nothing else, because parse() and setValue() both refuse empty keys.
    return isAtEnd() ? QByteArray() : m_it->first;
}

qsizetype AssetTreeIterator::keySize() const
{
    return isAtEnd() ? 0 : m_it->first.size();
}

const char *AssetTreeIterator::value() const
{
    return isAtEnd() ? nullptr : m_it->second.constData();
}

qsizetype AssetTreeIterator::valueSize() const
{
    return isAtEnd() ? 0 : m_it->second.size();
}

// Marks the storage changed when the pointer is handed out, whether or not the caller writes
// through it. data() detaches bytes shared with another QByteArray, so copies taken earlier keep
// the old contents and a pointer from value() may go stale.
char *AssetTreeIterator::mutableValue()
{
    if (isAtEnd() || !m_writable)
        return nullptr;
    *m_dirty = true;
    return m_it->second.data();
}
