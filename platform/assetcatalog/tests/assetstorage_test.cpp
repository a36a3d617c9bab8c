/*
 * Tests the catalogue storage through real files in a temporary directory, with rendition records
 * as sample values. The fixture gives each test a fresh path, and writeSample() puts a known
 * catalogue there and returns the RENDITIONS entries to compare with. Tests then reopen the file
 * and compare entries, raw bytes or the inode, which shows whether close() wrote anything.
 * sealed() builds files without the storage's own writer, so the reader is checked independently
 * and malformed files can still carry a valid checksum.
 */
#include "assetcatalog/assetstorage.h"
#include "assetcatalog/renditionrecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

namespace {

// A file that cannot be opened reads as empty, so a missing file and an empty one look the same to
// a comparison.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A fatal assertion leaves just this helper, so the calling test runs on after a failure here.
    // The QFile is closed on return, which flushes the bytes before the test reads them.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

ino_t inode(const QString &path)
{
    // The struct keyword is required because stat also names the function; the empty braces zero
    // the fields.
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// The high byte comes first in both halves, so byte order equals numeric order, by appearance and
// then by identifier: key(1, 7) is 00 01 00 07.
QByteArray key(quint16 appearance, quint16 identifier)
{
    const char k[4] = {char(appearance >> 8), char(appearance & 0xff), char(identifier >> 8),
                       char(identifier & 0xff)};
    return QByteArray(k, 4);
}

QByteArray colorRecord(const QString &name, double red, const QByteArray &extension = {})
{
    rendition::ColorRecord r;
    r.name = name;
    r.components = {red, 0.25, 0.5, 1.0};
    r.extension = extension;
    // The optional is dereferenced unchecked, so a name passed here must fit in 127 UTF-8 bytes
    // and hold no NUL.
    return *rendition::makeColor(r);
}

// Written apart from the storage's own helper, so a byte-order mistake there would show when a
// hand-made file is read.
void putU32(QByteArray &out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xff));
}

// A file laid out by hand, with a valid checksum, so that the structural checks are what refuses it.
QByteArray
sealed(quint32 version,
       const std::vector<std::pair<QByteArray, std::vector<std::pair<QByteArray, QByteArray>>>> &trees)
{
    QByteArray out("TNTCATLG");
    putU32(out, version);
    putU32(out, quint32(trees.size()));
    for (const auto &[name, entries] : trees) {
        putU32(out, quint32(name.size()));
        out.append(name);
        putU32(out, quint32(entries.size()));
        for (const auto &[k, v] : entries) {
            putU32(out, quint32(k.size()));
            out.append(k);
            putU32(out, quint32(v.size()));
            out.append(v);
        }
    }
    putU32(out, quint32(crc32(0L, reinterpret_cast<const Bytef *>(out.constData()), uInt(out.size()))));
    return out;
}

class AssetStorageTest : public ::testing::Test
{
protected:
    // Sets the name alone; no file exists at the path until a test writes one.
    void SetUp() override { path = dir.filePath(QStringLiteral("Assets.car")); }

    // Twelve entries added out of order, records of several sizes, and a second tree.
    std::map<QByteArray, QByteArray, assetcatalog::KeyLess> writeSample()
    {
        std::map<QByteArray, QByteArray, assetcatalog::KeyLess> expected;
        auto storage = AssetStorage::create(path);
        auto tree = storage->createTree(QStringLiteral("RENDITIONS"));
        // The keys sort with the even identifiers first, under appearance 0, and then the odd ones
        // under appearance 1: 0, 2, 4 up to 10, then 1, 3 up to 11. Counting down therefore never
        // inserts in file order.
        for (int i = 11; i >= 0; --i) {
            const QByteArray k = key(quint16(i % 2), quint16(i));
            // Multiples of three become image records with a payload of 40 + i bytes; the rest are
            // colour records, with a 12-byte extension when i is odd. So 4 is a colour record
            // without extension and 7 is one with 12 bytes.
            const QByteArray v =
                i % 3 == 0 ? *rendition::makeOther(rendition::kImageKind, rendition::kImageLayout,
                                                   QStringLiteral("Image%1").arg(i), QByteArray(40 + i, 'p'))
                           : colorRecord(QStringLiteral("Colors/C%1").arg(i), i / 16.0,
                                         QByteArray(i % 2 ? 12 : 0, 'e'));
            EXPECT_TRUE(tree->setValue(k, v));
            expected[k] = v;
        }
        tree->close();
        auto facets = storage->createTree(QStringLiteral("FACETKEYS"));
        facets->setValue("Colors/C1", key(1, 1));
        facets->close();
        EXPECT_TRUE(storage->close());
        return expected;
    }

    QTemporaryDir dir;
    QString path;
};

TEST_F(AssetStorageTest, roundTrip_changesInPlaceAndReplacesWithoutTouchingOtherEntries)
{
    const auto original = writeSample();
    const QByteArray before = readAll(path);

    auto storage = AssetStorage::open(path, AssetStorage::Mode::Writable);
    ASSERT_TRUE(storage);
    // The names come back in byte order, although writeSample() creates RENDITIONS first.
    EXPECT_EQ(storage->treeNames(), (QStringList{QStringLiteral("FACETKEYS"), QStringLiteral("RENDITIONS")}));
    auto tree = storage->openTree(QStringLiteral("RENDITIONS"), AssetStorage::Mode::Writable);
    ASSERT_TRUE(tree);

    // Entry 4 has an empty extension, which is why componentsOffset(0) finds its red component
    // below.
    const QByteArray changedKey = key(0, 4);
    const QByteArray replacedKey = key(1, 7);
    // The extension grows from 12 to 64 bytes, so this record becomes 52 bytes longer and the
    // entries behind it move in the file.
    const QByteArray larger = colorRecord(QStringLiteral("Colors/C7"), 0.75, QByteArray(64, 'x'));
    QList<QByteArray> walked;
    QByteArray changedValue;
    for (AssetTreeIterator it = tree->iterator(); !it.isAtEnd(); it.next()) {
        walked.append(it.key());
        // Compared before the change below, so the walk sees the values as they were written.
        EXPECT_EQ(QByteArray(it.value(), it.valueSize()), original.at(it.key()));
        if (it.key() == changedKey) {
            char *value = it.mutableValue();
            ASSERT_NE(value, nullptr);
            const double red = 0.875;
            std::memcpy(value + rendition::componentsOffset(0), &red, sizeof red);
            changedValue = QByteArray(it.value(), it.valueSize());
        }
    }
    // The walk is in key byte order and sees every entry once.
    QList<QByteArray> sorted;
    // The expected map uses KeyLess too, so its own order is the order the walk must have.
    for (const auto &[k, v] : original)
        sorted.append(k);
    EXPECT_EQ(walked, sorted);

    ASSERT_TRUE(tree->setValue(replacedKey, larger));
    EXPECT_EQ(readAll(path), before) << "nothing is written before the storage is closed";
    tree->close();
    ASSERT_TRUE(storage->close());

    auto reread = AssetStorage::open(path, AssetStorage::Mode::ReadOnly);
    ASSERT_TRUE(reread);
    auto check = reread->openTree(QStringLiteral("RENDITIONS"), AssetStorage::Mode::ReadOnly);
    ASSERT_TRUE(check);
    EXPECT_EQ(check->count(), qsizetype(original.size()));
    for (AssetTreeIterator it = check->iterator(); !it.isAtEnd(); it.next()) {
        const QByteArray value(it.value(), it.valueSize());
        if (it.key() == changedKey) {
            EXPECT_EQ(value, changedValue);
        } else if (it.key() == replacedKey) {
            EXPECT_EQ(value, larger);
        } else {
            EXPECT_EQ(value, original.at(it.key())) << it.key().toHex().constData();
        }
    }
    // 0.875 has an exact binary form, so comparing for equality is sound.
    EXPECT_EQ(rendition::read(*check->value(changedKey))->components.at(0), 0.875);
    auto facets = reread->openTree(QStringLiteral("FACETKEYS"), AssetStorage::Mode::ReadOnly);
    ASSERT_TRUE(facets);
    EXPECT_EQ(facets->value("Colors/C1"), key(1, 1));
}

TEST_F(AssetStorageTest, keys_areOrderedByUnsignedBytesShorterFirst)
{
    auto storage = AssetStorage::create(path);
    auto tree = storage->createTree(QStringLiteral("T"));
    // An explicit length keeps the key that starts with a NUL from ending there. 0x80 must come
    // last; compared as signed bytes it would come first.
    const QList<QByteArray> keys{QByteArray("\x80", 1), QByteArray("ab"), QByteArray("a"),
                                 QByteArray("\x00\x01", 2), QByteArray("\x7f", 1)};
    for (const QByteArray &k : keys)
        tree->setValue(k, "v");
    QList<QByteArray> walked;
    for (AssetTreeIterator it = tree->iterator(); !it.isAtEnd(); it.next())
        walked.append(it.key());
    EXPECT_EQ(walked, (QList<QByteArray>{QByteArray("\x00\x01", 2), QByteArray("a"), QByteArray("ab"),
                                         QByteArray("\x7f", 1), QByteArray("\x80", 1)}));
}

TEST_F(AssetStorageTest, unchangedWritableStorage_isNotRewritten)
{
    writeSample();
    const ino_t before = inode(path);
    auto storage = AssetStorage::open(path, AssetStorage::Mode::Writable);
    auto tree = storage->openTree(QStringLiteral("RENDITIONS"), AssetStorage::Mode::Writable);
    // Reading through value() must leave the dirty flag down, even on a writable tree.
    for (AssetTreeIterator it = tree->iterator(); !it.isAtEnd(); it.next())
        (void)it.value();
    tree->close();
    EXPECT_TRUE(storage->close());
    // Equal bytes would not reveal a rewrite with the same contents, so the inode is compared
    // instead.
    EXPECT_EQ(inode(path), before);
}

// A detached storage is changed in memory only: its file keeps its bytes and inode, closed or
// destroyed, and serialize() gives the changed file, which reads back with the change (and the
// file's own bytes when nothing changed).
TEST_F(AssetStorageTest, detachedStorage_neverWritesItsFile)
{
    writeSample();
    const QByteArray before = readAll(path);
    const ino_t inodeBefore = inode(path);
    QByteArray changed;
    {
        auto storage = AssetStorage::openDetached(path);
        ASSERT_TRUE(storage);
        auto tree = storage->openTree(QStringLiteral("RENDITIONS"), AssetStorage::Mode::Writable);
        ASSERT_TRUE(tree);
        EXPECT_TRUE(tree->setValue(key(0, 2), colorRecord(QStringLiteral("Colors/C2"), 0.75)));
        tree->close();
        // The tree handle is already closed, yet its change is included, because it was made in
        // the storage's own map.
        changed = storage->serialize();
        EXPECT_TRUE(storage->close());
        // This storage is left for the destructor to close, the other path by which a write could
        // happen.
        auto unclosed = AssetStorage::openDetached(path);
        ASSERT_TRUE(unclosed);
        auto other = unclosed->openTree(QStringLiteral("RENDITIONS"), AssetStorage::Mode::Writable);
        EXPECT_TRUE(other->setValue(key(0, 4), colorRecord(QStringLiteral("Colors/C4"), 0.5)));
        other->close();
    } // the second one is destroyed unclosed
    EXPECT_EQ(readAll(path), before);
    EXPECT_EQ(inode(path), inodeBefore);

    const QString copy = dir.filePath(QStringLiteral("Copy.car"));
    writeAll(copy, changed);
    auto read = AssetStorage::open(copy, AssetStorage::Mode::ReadOnly);
    ASSERT_TRUE(read);
    auto tree = read->openTree(QStringLiteral("RENDITIONS"), AssetStorage::Mode::ReadOnly);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->value(key(0, 2)), colorRecord(QStringLiteral("Colors/C2"), 0.75));
    // The key was already in the sample, so setting it replaced an entry and the count stays at
    // twelve.
    EXPECT_EQ(tree->count(), 12);
    EXPECT_FALSE(AssetStorage::openDetached(dir.filePath(QStringLiteral("missing.car"))));
    // Unchanged, it gives the very bytes it was read from: a copy taken this way is the file.
    EXPECT_EQ(AssetStorage::openDetached(path)->serialize(), before);
}

TEST_F(AssetStorageTest, readOnly_refusesEveryChange)
{
    writeSample();
    const QByteArray before = readAll(path);
    auto storage = AssetStorage::open(path, AssetStorage::Mode::ReadOnly);
    ASSERT_TRUE(storage);
    // A read-only storage refuses at three levels: no writable tree, no new tree, and no change
    // through a read-only tree or its iterator.
    EXPECT_FALSE(storage->openTree(QStringLiteral("RENDITIONS"), AssetStorage::Mode::Writable));
    EXPECT_FALSE(storage->createTree(QStringLiteral("NEW")));
    auto tree = storage->openTree(QStringLiteral("RENDITIONS"), AssetStorage::Mode::ReadOnly);
    ASSERT_TRUE(tree);
    EXPECT_FALSE(tree->setValue(key(0, 0), "x"));
    AssetTreeIterator it = tree->iterator();
    EXPECT_EQ(it.mutableValue(), nullptr);
    EXPECT_TRUE(storage->close());
    EXPECT_EQ(readAll(path), before);
}

TEST_F(AssetStorageTest, treeLookup_absentAndDuplicateNames)
{
    writeSample();
    auto storage = AssetStorage::open(path, AssetStorage::Mode::Writable);
    EXPECT_FALSE(storage->openTree(QStringLiteral("NOSUCHTREE"), AssetStorage::Mode::ReadOnly));
    EXPECT_FALSE(storage->createTree(QStringLiteral("RENDITIONS")));
    auto tree = storage->openTree(QStringLiteral("RENDITIONS"), AssetStorage::Mode::Writable);
    EXPECT_FALSE(tree->setValue(QByteArray(), "empty keys are refused"));
    tree->close();
    EXPECT_FALSE(tree->setValue(key(9, 9), "a closed tree takes nothing"));
    // The closed handle reports nothing, while the entries themselves stay with the storage.
    EXPECT_EQ(tree->count(), 0);
}

TEST_F(AssetStorageTest, handMadeFile_readsAsWritten)
{
    const QString p = dir.filePath(QStringLiteral("hand.car"));
    // The file is 50 bytes: 16 up to the tree count, 9 for the tree's name and entry count, 10 and
    // 11 for the two entries, and 4 for the checksum.
    writeAll(p, sealed(1, {{"T", {{"a", "1"}, {"b", "22"}}}}));
    auto storage = AssetStorage::open(p, AssetStorage::Mode::ReadOnly);
    ASSERT_TRUE(storage);
    auto tree = storage->openTree(QStringLiteral("T"), AssetStorage::Mode::ReadOnly);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->value("b"), QByteArray("22"));
    // A read-only storage can be serialized too; equal bytes show that the writer and the
    // hand-made layout agree.
    EXPECT_EQ(storage->serialize(), readAll(p)) << "the layout in the README is the one written";
}

TEST_F(AssetStorageTest, emptyStorage_roundTrips)
{
    // create() starts out dirty, so closing at once still writes a file, with a tree count of
    // zero.
    ASSERT_TRUE(AssetStorage::create(path)->close());
    auto storage = AssetStorage::open(path, AssetStorage::Mode::ReadOnly);
    ASSERT_TRUE(storage);
    EXPECT_TRUE(storage->treeNames().isEmpty());
}

TEST_F(AssetStorageTest, corruptFiles_areRefusedAndLeftAlone)
{
    writeSample();
    const QByteArray good = readAll(path);
    struct Case
    {
        const char *what;
        QByteArray bytes;
    };
    QByteArray flipped = good;
    // Flipping one bit with XOR is certain to change the byte, whatever value it had.
    flipped[good.size() / 2] = char(flipped[good.size() / 2] ^ 0x40);
    QByteArray badMagic = good;
    badMagic[0] = 'X';
    // The first two are below the 20-byte minimum. Cutting or adding bytes at the end shifts which
    // four are taken as the checksum, so those fail there. The cases built with sealed() pass the
    // checksum and must be refused by the version, order or empty-key tests.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"magic only", good.left(8)},
        {"bad magic", badMagic},
        {"truncated", good.left(good.size() - 9)},
        {"flipped byte", flipped},
        {"trailing bytes", good + QByteArray("zz")},
        {"wrong version", sealed(2, {{"T", {{"a", "1"}}}})},
        {"keys out of order", sealed(1, {{"T", {{"b", "1"}, {"a", "2"}}}})},
        {"duplicate key", sealed(1, {{"T", {{"a", "1"}, {"a", "2"}}}})},
        {"empty key", sealed(1, {{"T", {{"", "1"}}}})},
        {"trees out of order", sealed(1, {{"U", {}}, {"T", {}}})},
        {"duplicate tree", sealed(1, {{"T", {}}, {"T", {}}})},
    };
    for (const Case &c : cases) {
        const QString p = dir.filePath(QStringLiteral("corrupt.car"));
        writeAll(p, c.bytes);
        // Opened as writable, the mode in which a refused file could be written back; the next
        // line checks that it was not.
        EXPECT_FALSE(AssetStorage::open(p, AssetStorage::Mode::Writable)) << c.what;
        EXPECT_EQ(readAll(p), c.bytes) << c.what;
    }
}

} // namespace
