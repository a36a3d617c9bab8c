/*
 * Checks reading and writing of property lists as XML and as binary: plist::parse and
 * plist::serialize as a whole, and on their own the check of binary bytes, the quick reader for
 * plain XML and the streaming XML writer. libplist is the yardstick: libplistXml gives its text
 * for a tree, libplistRead its reading of a text, and the results here must match them. Binary
 * lists that a writer would not produce are put together byte by byte. Tests that need files make
 * their own temporary directory, so none relies on another.
 */
#include "foundation/plistio.h"
#include "foundation/plistplainxml.h"
#include "foundation/plistprecheck.h"
#include "foundation/plistxmlstream.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A common fixture whose values sit at the edges: true beside 1 and 2.0 to catch a change of kind,
// both ends of the 64-bit range, data with a zero byte and a byte above 127, an empty text, markup
// characters and a leap day. The date is in UTC and has whole seconds, as the XML form carries no
// fraction of a second.
PlistValue sample()
{
    PlistDict inner{{"flag", PlistValue(false)},
                    {"list", PlistValue(PlistArray{PlistValue(1), PlistValue("two")})}};
    return PlistValue(PlistDict{
        {"yes", PlistValue(true)},
        {"no", PlistValue(false)},
        {"one", PlistValue(1)},
        {"negative", PlistValue(-5)},
        {"min", PlistValue(std::numeric_limits<qint64>::min())},
        {"max", PlistValue(std::numeric_limits<qint64>::max())},
        {"real", PlistValue(0.18000000715255737)},
        {"realWhole", PlistValue(2.0)},
        {"negativeReal", PlistValue(-1.5e-7)},
        {"text", PlistValue(QStringLiteral("grüße <&> \"q\""))},
        {"empty", PlistValue(QString())},
        {"data", PlistValue(QByteArray("\x00\x01\xff", 3))},
        {"date", PlistValue(QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15), Qt::UTC))},
        {"inner", PlistValue(inner)},
    });
}

// Each value must come back with the same type, not merely an equal number.
void expectSameTypes(const PlistValue &a, const PlistValue &b)
{
    // Comes first and ends the call on failure, because the walk below reads b as the same kind of
    // container as a.
    ASSERT_EQ(a.type(), b.type()) << a.debugText().toStdString() << " vs " << b.debugText().toStdString();
    if (a.isDict()) {
        // The walk follows the members of a, so an extra member in b goes unnoticed here. That is
        // why the callers compare the two trees for equality as well.
        for (const auto &[k, v] : a.toDict())
            expectSameTypes(v, b.toDict().value(k));
    } else if (a.isArray()) {
        for (qsizetype i = 0; i < a.toArray().size(); ++i)
            expectSameTypes(a.toArray().at(i), b.toArray().at(i));
    }
}

// A binary property list of the given objects (object 0 the top), one-byte offsets and references.
QByteArray binaryList(const std::vector<QByteArray> &objects)
{
    // The parts follow each other as header, objects, offset table and trailer. Offsets are stored
    // in one byte, so the table must start below 256. Objects of 3, 7 and 2 bytes get the offsets
    // 8, 11 and 18, and the table starts at 20.
    QByteArray out("bplist00");
    QByteArray table;
    for (const QByteArray &object : objects) {
        table.append(char(out.size()));
        out.append(object);
    }
    const int tableOffset = int(out.size());
    out.append(table);
    QByteArray trailer(32, '\0');
    trailer[6] = 1; // offset size
    trailer[7] = 1; // reference size
    // The object count, the top object and the table offset are eight-byte numbers with the
    // highest byte first, ending at bytes 15, 23 and 31. Setting the last byte is enough for small
    // values, and byte 23 stays 0 to make object 0 the top.
    trailer[15] = char(objects.size());
    trailer[31] = char(tableOffset);
    return out.append(trailer);
}

// Lays out a UTF-16 text object: 6 in the upper half of the marker, the number of units in the
// lower half, then the units with the high byte first. "a", U+0000, "b" gives 63 and six more
// bytes. The text may have at most 14 units, since a lower half of 15 announces a separate length.
QByteArray utf16Text(const QString &text)
{
    QByteArray out(1, char(0x60 | text.size()));
    for (const QChar ch : text)
        out.append(char(ch.unicode() >> 8)).append(char(ch.unicode() & 0xff));
    return out;
}

const QByteArray kOneEntryDict("\xd1\x01\x02", 3); // { object 1 : object 2 }
// The marker 10 announces a one-byte integer; the byte after it is the value.
const QByteArray kIntegerOne("\x10\x01", 2);
// The literal carries its own length, so the zero in the middle is part of the text and does not
// end it.
const QString kNulText = QStringLiteral("a\u0000b");

} // namespace

TEST(PlistIO, roundTripKeepsValuesAndTypes)
{
    for (plist::Format format : {plist::Format::Xml, plist::Format::Binary}) {
        SCOPED_TRACE(format == plist::Format::Xml ? "xml" : "binary");
        const PlistValue original = sample();
        const QByteArray bytes = plist::serialize(original, format);
        ASSERT_FALSE(bytes.isEmpty());
        // parse is not told the format and has to recognise it from the bytes.
        const auto back = plist::parse(bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, original);
        expectSameTypes(original, *back);
        // A boolean never reads back as a number.
        EXPECT_TRUE(back->toDict().value("yes").isBool());
        EXPECT_EQ(back->toDict().value("negative").toInteger(), -5);
    }
}

TEST(PlistIO, xmlIsTheUsualPropertyListText)
{
    const QByteArray xml =
        plist::serialize(PlistValue(PlistDict{{"b", PlistValue(true)}, {"n", PlistValue(-2)}}));
    EXPECT_TRUE(xml.contains("<plist version=\"1.0\">"));
    EXPECT_TRUE(xml.contains("<true/>"));
    // The same 64 bits read as an unsigned number would give 18446744073709551614.
    EXPECT_TRUE(xml.contains("<integer>-2</integer>"));
}

TEST(PlistIO, refusesWhatIsNotAPropertyList)
{
    // The JSON text is well formed in its own format and must still not pass for a property list.
    // The last two start like a real list, one in each form, and break off.
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("hello"),
        QByteArray("{\"json\": true}"),
        QByteArray("bplist00\x01\x02"),
        QByteArray("<?xml version=\"1.0\"?><plist><dict><key>a</key>"),
    };
    for (const QByteArray &c : cases) {
        SCOPED_TRACE(c.toStdString());
        EXPECT_FALSE(plist::parse(c).has_value());
    }
}

TEST(PlistIO, truncatedBinaryIsRefused)
{
    // A binary property list ends in its trailer, so no cut-off copy can be taken for a value.
    const QByteArray bytes = plist::serialize(sample(), plist::Format::Binary);
    // Tries each length from nothing up to one byte short. The whole list is read after the loop,
    // which shows that the refusals come from the cut and not from the bytes themselves.
    for (qsizetype n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(plist::parse(bytes.left(n)).has_value())
            << "first " << n << " of " << bytes.size() << " bytes";
    EXPECT_EQ(plist::parse(bytes), sample());
}

TEST(PlistIO, writeFileIsReadBackAndDictionaryReaderChecksTheTop)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sub/folder/a.plist");
    // Neither sub nor folder exists yet, so writing has to create them.
    ASSERT_TRUE(plist::writeFile(path, sample(), plist::Format::Binary));
    EXPECT_EQ(plist::readFile(path), sample());
    // A valid list with an array at the top, so the dictionary reader can refuse it for the kind
    // of its top value alone.
    ASSERT_TRUE(plist::writeFile(dir.filePath("list.plist"), PlistValue(PlistArray{PlistValue(1)})));
    EXPECT_FALSE(plist::readDictionaryFile(dir.filePath("list.plist")).has_value());
    EXPECT_FALSE(plist::readDictionaryFile(dir.filePath("missing.plist")).has_value());
}

TEST(PlistIO, binaryKeyHoldingNulIsRefusedInsteadOfAborting)
{
    // libplist aborts the process when it hands out such a key.
    const QByteArray nulKey = binaryList({kOneEntryDict, utf16Text(kNulText), kIntegerOne});
    // 8 bytes of header, 3 + 7 + 2 of objects, 3 offsets and 32 of trailer make 55. A smaller size
    // would mean that the key was cut at its zero and the test had lost its point.
    ASSERT_EQ(nulKey.size(), 55);
    EXPECT_FALSE(plist::parse(nulKey).has_value());

    // A wider reference size, and the key shared by two dictionaries below an array.
    QByteArray wide("bplist00");
    // With two-byte references the first object is the marker for two items, then 00 01 and 00 02.
    // The key is too long for its marker, so 6f is followed by the integer object 10 10, which
    // gives the length 16: 30 bytes of z are 15 units, and the two zero bytes are the last one.
    const QByteArray objects[] = {
        QByteArray("\xa2\x00\x01\x00\x02", 5), // [ object 1, object 2 ]
        QByteArray("\xd1\x00\x03\x00\x04", 5), // { object 3 : object 4 }
        QByteArray("\xd1\x00\x03\x00\x04", 5),
        QByteArray("\x6f\x10\x10", 3) +
            QByteArray(30, 'z').append(QByteArray(2, '\0')), // 16 units, the last U+0000
        kIntegerOne,
    };
    QByteArray table;
    for (const QByteArray &object : objects) {
        table.append(char(wide.size()));
        wide.append(object);
    }
    const int tableOffset = int(wide.size());
    wide.append(table);
    QByteArray trailer(32, '\0');
    trailer[6] = 1;
    // References take two bytes here while offsets stay at one, so a check that assumes one width
    // for both would look for the key in the wrong place.
    trailer[7] = 2;
    trailer[15] = char(std::size(objects));
    trailer[31] = char(tableOffset);
    EXPECT_FALSE(plist::parse(wide.append(trailer)).has_value());

    // A key that starts inside the header: libplist reads "l" at offset 2 as twelve UTF-16 units,
    // the sixth of them the two zero bytes at offset 11. (Found by the plist fuzz driver.)
    QByteArray header("bplist00");
    // The dictionary lies at bytes 8 to 10, the zeros at 11 and 12, the integer at 13 and 14, and
    // the padding at 15 to 26. Twelve units starting at byte 3 end at byte 26, so the padding is
    // just long enough for the key to fit in front of the offset table.
    header.append(kOneEntryDict).append(QByteArray(2, '\0')).append(kIntegerOne).append(QByteArray(12, 'x'));
    const char tableAt = char(header.size());
    header.append('\x08').append('\x02').append('\x0d'); // the dictionary, the key, the integer
    QByteArray headerTrailer(32, '\0');
    headerTrailer[6] = 1;
    headerTrailer[7] = 1;
    headerTrailer[15] = 3;
    headerTrailer[31] = tableAt;
    EXPECT_FALSE(plist::parse(header.append(headerTrailer)).has_value());
}

TEST(PlistIO, binaryTextWithoutNulKeysReadsWhole)
{
    struct Case
    {
        const char *name;
        QByteArray key;
        QByteArray value;
        PlistDict expected;
    };
    // The second case has its zero in a value, not in a key, and must read whole: the refusal is
    // tied to keys, not to a zero found somewhere in the list.
    const Case cases[] = {
        {"utf-16 key",
         utf16Text(QStringLiteral("g\u00fcn")),
         kIntegerOne,
         {{QStringLiteral("g\u00fcn"), PlistValue(1)}}},
        {"value holding U+0000",
         utf16Text(QStringLiteral("k")),
         utf16Text(QStringLiteral("x\u0000y")),
         {{QStringLiteral("k"), PlistValue(QStringLiteral("x\u0000y"))}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The dictionary is object 0 and refers to objects 1 and 2, so the key has to come before
        // the value.
        const auto value = plist::parse(binaryList({kOneEntryDict, c.key, c.value}));
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(value->toDict(), c.expected);
    }
}

TEST(PlistIO, keyCheckRefusesOverlappingObjectsButNotSharedOnes)
{
    // Dictionaries of 255 entries starting three bytes apart: each would be looked at whole, so
    // the look would grow with the square of the file. No writer lays objects over each other.
    constexpr int kDicts = 1000;
    QByteArray bytes("bplist00");
    QByteArray table;
    for (int i = 0; i < kDicts; ++i) {
        // Two bytes per offset are needed, because 1000 objects of three bytes push the table to 8
        // + 3000 = 3008.
        table.append(char((bytes.size() >> 8) & 0xff)).append(char(bytes.size() & 0xff));
        // The marker df says that the count follows, and 10 ff is the integer 255. The 510 bytes
        // of references that this promises are not written, so they fall on the objects that come
        // next.
        bytes.append(QByteArray("\xdf\x10\xff", 3));
    }
    const int tableOffset = int(bytes.size());
    bytes.append(table);
    QByteArray trailer(32, '\0');
    trailer[6] = 2;
    trailer[7] = 1;
    // The count 1000 is 03 e8, spread over bytes 14 and 15; the table offset 3008 is 0b c0, in
    // bytes 30 and 31.
    trailer[14] = char(kDicts >> 8);
    trailer[15] = char(kDicts & 0xff);
    trailer[30] = char(tableOffset >> 8);
    trailer[31] = char(tableOffset & 0xff);
    // append changes bytes in place, so the parse on the next line sees the same list with its
    // trailer.
    EXPECT_EQ(plist::detail::checkBinary(bytes.append(trailer)), plist::detail::Precheck::Overlapping);
    EXPECT_FALSE(plist::parse(bytes).has_value());

    // Many dictionaries sharing their keys, as writers store them, are an honest file.
    PlistArray rows;
    // Keys beyond ASCII are stored as UTF-16 text. With 5000 rows naming the same two, the check
    // has to tell repeated references to one object from objects that lie over each other.
    for (int i = 0; i < 5000; ++i)
        rows.append(PlistValue(PlistDict{{QStringLiteral("n\u00e4me"), PlistValue(i)},
                                         {QStringLiteral("t\u00efpe"), PlistValue(QStringLiteral("x"))}}));
    const QByteArray honest = plist::serialize(PlistValue(rows), plist::Format::Binary);
    EXPECT_EQ(plist::detail::checkBinary(honest), plist::detail::Precheck::Usable);
    EXPECT_EQ(plist::parse(honest), PlistValue(rows));
}

TEST(PlistIO, sharedReferencesThatUnfoldIntoBillionsAreRefused)
{
    // Eight lists of fifteen references each to the next list: 195 bytes that libplist would
    // unfold into 15^8 (some 2.5 billion) values, taking all memory.
    std::vector<QByteArray> objects;
    // A list is af 10 0f, the marker and the count 15, followed by fifteen equal references to the
    // next object. The last of the eight lists refers to object 8, the integer appended after the
    // loop.
    for (int level = 0; level < 8; ++level)
        objects.push_back(QByteArray("\xaf\x10\x0f", 3).append(QByteArray(15, char(level + 1))));
    objects.push_back(kIntegerOne);
    const QByteArray bomb = binaryList(objects);
    // Eight lists of 18 bytes and the integer make 146, and 8 of header, 9 offsets and 32 of
    // trailer bring it to 195.
    ASSERT_EQ(bomb.size(), 195);
    EXPECT_FALSE(plist::parse(bomb).has_value());

    // Two levels of the same unfold into 1 + 15 + 225 values: kept.
    const QByteArray small =
        binaryList({QByteArray("\xaf\x10\x0f", 3).append(QByteArray(15, '\x01')),
                    QByteArray("\xaf\x10\x0f", 3).append(QByteArray(15, '\x02')), kIntegerOne});
    const auto value = plist::parse(small);
    ASSERT_TRUE(value.has_value());
    ASSERT_EQ(value->toArray().size(), 15);
    PlistArray ones;
    for (int i = 0; i < 15; ++i)
        ones.append(PlistValue(1));
    // The last of the fifteen places must hold a full list too, so a shared object is unfolded
    // wherever it is referred to and not just at the first place.
    EXPECT_EQ(value->toArray().at(14).toArray(), ones);
}

TEST(PlistIO, deepNestingIsRefusedWithoutRunningOutOfStack)
{
    // Writes v in exactly width bytes, highest first, and drops bits that do not fit. 300 in three
    // bytes is 00 01 2c.
    const auto bigEndian = [](qint64 v, int width) {
        QByteArray out;
        for (int i = width - 1; i >= 0; --i)
            out.append(char((v >> (8 * i)) & 0xff));
        return out;
    };
    // Lists inside lists, the innermost holding the integer 1, in both forms.
    const auto nested = [&](int levels) {
        // One level takes four bytes: the marker for a single item and a three-byte reference to
        // the next object. Three bytes reach beyond 16 million, more than enough for 200,000
        // levels, whose objects fill some 800,000 bytes and so need wide offsets as well.
        QByteArray binary("bplist00");
        QByteArray table;
        for (int i = 0; i < levels; ++i) {
            table.append(bigEndian(binary.size(), 4));
            binary.append('\xa1').append(bigEndian(i + 1, 3)); // [ the next level ]
        }
        table.append(bigEndian(binary.size(), 4));
        binary.append(kIntegerOne);
        const qint64 tableOffset = binary.size();
        binary.append(table);
        // Six zero bytes, the offset size 4, the reference size 3 and three eight-byte numbers
        // make the 32 bytes of the trailer. The count is levels + 1 because the integer is an
        // object too.
        binary.append(QByteArray(6, '\0')).append('\x04').append('\x03');
        binary.append(bigEndian(levels + 1, 8)).append(bigEndian(0, 8)).append(bigEndian(tableOffset, 8));
        // The XML comment contains an opening tag that must not count as a level. A reader that
        // counted it would see 513 levels in the case of 512 and refuse it.
        const QByteArray xml = "<?xml version=\"1.0\"?><plist version=\"1.0\"><!-- <array> -->" +
                               QByteArray("<array>").repeated(levels) + "<integer>1</integer>" +
                               QByteArray("</array>").repeated(levels) + "</plist>";
        return std::vector<QByteArray>{binary, xml};
    };
    // The reader takes 512 levels below the top; libplist, with no limit of its own, reads binary
    // lists recursively and frees every tree recursively, so 200,000 levels overflow the stack.
    struct Case
    {
        int levels;
        // Whether both forms must parse at this depth.
        bool reads;
    };
    for (const Case c : {Case{512, true}, Case{513, false}, Case{200000, false}}) {
        for (const QByteArray &bytes : nested(c.levels)) {
            // The first six bytes, "bplist" or the start of the XML declaration, tell which form
            // failed.
            SCOPED_TRACE(std::to_string(c.levels) + " levels, " + bytes.left(6).toStdString());
            EXPECT_EQ(plist::parse(bytes).has_value(), c.reads);
        }
    }
}

TEST(PlistIO, textHoldingNulIsNotWrittenCut)
{
    QTemporaryDir dir;
    // The zero sits in a value, in a key, and in a text two arrays deep, so looking at the top
    // level is not enough.
    const PlistValue cases[] = {
        PlistValue(PlistDict{{"k", PlistValue(kNulText)}}),
        PlistValue(PlistDict{{kNulText, PlistValue(1)}}),
        PlistValue(PlistArray{PlistValue(PlistArray{PlistValue(QString(1, QChar(0)))})}),
    };
    for (const PlistValue &value : cases) {
        SCOPED_TRACE(value.debugText().toStdString());
        for (plist::Format format : {plist::Format::Xml, plist::Format::Binary})
            EXPECT_TRUE(plist::serialize(value, format).isEmpty());
        const QString path = dir.filePath("nul.plist");
        EXPECT_FALSE(plist::writeFile(path, value));
        // The cases share one path, so a file left behind by one of them would also show up in the
        // next.
        EXPECT_FALSE(QFile::exists(path));
    }
}

TEST(PlistIO, readFileRefusesWhatIsNotARegularFileOfSaneSize)
{
    QTemporaryDir dir;
    // A FIFO without a writer would block a plain open for ever.
    const QString fifo = dir.filePath("fifo.plist");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(plist::readFile(fifo).has_value());
    // A device that never ends.
    EXPECT_FALSE(plist::readFile(QStringLiteral("/dev/zero")).has_value());
    // A directory can be opened for reading like a file on POSIX systems, so a successful open
    // does not prove that there is a regular file.
    EXPECT_FALSE(plist::readFile(dir.path()).has_value());

    // Sparse, so the oversized file costs no disk; refused before any of it is read.
    const QString big = dir.filePath("big.plist");
    ASSERT_TRUE(plist::writeFile(big, sample()));
    {
        // The inner block closes the file before it is read below. It starts as a valid list and
        // grows to one byte over the limit.
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(plist::kMaxFileSize + 1));
    }
    EXPECT_FALSE(plist::readFile(big).has_value());
    // The same list within the limit reads.
    ASSERT_TRUE(plist::writeFile(big, sample()));
    // Writing again must also bring the file back to its short length, or this read would be
    // refused as well.
    EXPECT_EQ(plist::readFile(big), sample());
}

namespace {

// The same value as libplist's own node tree, for comparing against libplist's XML text.
plist_t libplistNode(const PlistValue &v)
{
    // The caller owns the node that is returned. Kinds without a branch give a null pointer, and
    // the containers leave such members out, so an array of null and true becomes an array with
    // true alone. This is how null members are expected to vanish from the written text.
    switch (v.type()) {
    case PlistValue::Type::Boolean:
        return plist_new_bool(v.toBool());
    case PlistValue::Type::Integer:
        return plist_new_uint(uint64_t(v.toInteger()));
    case PlistValue::Type::Real:
        return plist_new_real(v.toDouble());
    case PlistValue::Type::String:
        // Passed as a C string, which ends at the first zero, so trees given to this helper must
        // hold no U+0000.
        return plist_new_string(v.toString().toUtf8().constData());
    case PlistValue::Type::Data:
        return plist_new_data(v.toData().constData(), uint64_t(v.toData().size()));
    case PlistValue::Type::Array: {
        plist_t a = plist_new_array();
        for (const PlistValue &e : v.toArray()) {
            if (plist_t n = libplistNode(e))
                plist_array_append_item(a, n);
        }
        return a;
    }
    case PlistValue::Type::Dictionary: {
        plist_t d = plist_new_dict();
        for (const auto &[k, e] : v.toDict()) {
            if (plist_t n = libplistNode(e))
                plist_dict_set_item(d, k.toUtf8().constData(), n);
        }
        return d;
    }
    default:
        return nullptr;
    }
}

// Needs a value whose top has a branch in libplistNode, as otherwise there is no node to write.
// The text is copied out of libplist's buffer before the buffer and the tree are released.
QByteArray libplistXml(const PlistValue &v)
{
    plist_t node = libplistNode(v);
    char *out = nullptr;
    uint32_t len = 0;
    plist_to_xml(node, &out, &len);
    QByteArray text(out, qsizetype(len));
    plist_to_xml_free(out);
    plist_free(node);
    return text;
}

} // namespace

TEST(PlistIO, xmlTextIsLibplistsByteForByte)
{
    // A low surrogate without its partner. The reference gets it through toUtf8, and the writer's
    // own conversion has to arrive at the same bytes.
    QString loneSurrogate = QStringLiteral("x");
    loneSurrogate.append(QChar(0xDC00));
    PlistValue allKinds = sample(); // without the kinds left to libplist as a whole (one case below)
    // libplistNode has no branch for dates, so a date would be missing from the reference text.
    allKinds.dict().remove("date");
    allKinds.dict().remove("data");
    // The cases aim at places where two writers can easily differ: which characters are escaped,
    // how empty containers are written, what remains of an array with nothing but nulls, and how
    // far deep levels are indented.
    const PlistValue cases[] = {
        PlistValue(PlistDict{
            {"Name", PlistValue("Tintora")},
            {"Colors", PlistValue(PlistArray{PlistValue(PlistDict{{"Key", PlistValue("[3] - #33669980")},
                                                                  {"Red", PlistValue(0.2)},
                                                                  {"Green", PlistValue(0.4)},
                                                                  {"Blue", PlistValue(0.6)},
                                                                  {"Alpha", PlistValue(1.0)}})})},
        }),
        allKinds,
        PlistValue(QStringLiteral("Tin & <tora> \"q\" 'a' é ✓ 🎵 ]]> \t\r\n") + QChar(0x01) + QChar(0x7F)),
        PlistValue(loneSurrogate),
        PlistValue(PlistDict{
            {"", PlistValue("")}, {"k<&>", PlistValue(PlistArray{})}, {"d", PlistValue(PlistDict{})}}),
        PlistValue(PlistArray{PlistValue(), PlistValue(true), PlistValue(), PlistValue(false)}),
        PlistValue(PlistArray{PlistValue(), PlistValue()}),
        PlistValue(PlistDict{{"gone", PlistValue()}, {"kept", PlistValue(-1)}}),
        PlistValue(PlistArray{PlistValue(0), PlistValue(-5), PlistValue(std::numeric_limits<qint64>::min()),
                              PlistValue(std::numeric_limits<qint64>::max())}),
        PlistValue(PlistArray{PlistValue(
            PlistArray{PlistValue(PlistArray{PlistValue(PlistDict{{"deep", PlistValue(1.5)}})})})}),
        PlistValue(42),
        // Left to libplist: data, and reals that are not finite.
        PlistValue(PlistDict{{"data", PlistValue(QByteArray("\x00\x01\xff", 3))}, {"n", PlistValue(1)}}),
        PlistValue(PlistArray{PlistValue(std::numeric_limits<double>::infinity()), PlistValue(std::nan(""))}),
    };
    for (const PlistValue &c : cases) {
        SCOPED_TRACE(c.debugText().toStdString());
        // Compared as bytes, so indentation and line ends count as much as the values.
        EXPECT_EQ(plist::serialize(c), libplistXml(c));
    }
}

TEST(PlistIO, xmlRealsAreLibplistsByteForByte)
{
    PlistArray reals;
    // These test the choice of digits: a zero with a sign, numbers that need 17 digits to be told
    // from their neighbours, sizes around which a writer may change to an exponent, and both ends
    // of the range down to 5e-324, the smallest double above zero.
    for (const double d : {0.0,
                           -0.0,
                           1.0,
                           -1.0,
                           0.5,
                           0.1,
                           0.2,
                           1.0 / 3,
                           1e-7,
                           1e16,
                           1e17,
                           1e20,
                           123456789.123,
                           0.30000000000000004,
                           0.99999999999999989,
                           2.5e-300,
                           1e300,
                           5e-324,
                           std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::min()})
        reals.append(PlistValue(d));
    // Colour components as the colour list holds them, and a spread of magnitudes.
    for (int i = 0; i <= 255; ++i)
        reals.append(PlistValue(i / 255.0));
    uint64_t state = 0x9E3779B97F4A7C15u; // a fixed sequence
    for (int i = 0; i < 2000; ++i) {
        // Relies on unsigned arithmetic wrapping at 64 bits. The numbers are the same on each run,
        // so a failure can be repeated.
        state = state * 6364136223846793005u + 1442695040888963407u;
        // Drops the low 11 bits and keeps 53, as many as a double holds exactly. The result lies
        // from 0 up to, but not including, 1.
        const double mantissa = double(state >> 11) / double(uint64_t(1) << 53);
        // Odd steps are negative, and the power of ten runs from -20 to 20 in turn: i = 0 gives
        // -20, i = 40 gives 20, and i = 41 starts again.
        reals.append(PlistValue((i % 2 ? -1 : 1) * mantissa * std::pow(10.0, (i % 41) - 20)));
    }
    EXPECT_EQ(plist::serialize(PlistValue(reals)), libplistXml(PlistValue(reals)));
}

TEST(PlistXmlStream, writesTheTreesTextOrNoneWhenSpoiltOrUnfinished)
{
    using Write = std::function<void(plist::XmlStream &)>;
    struct Case
    {
        const char *what;
        // The calls to make on a fresh stream.
        Write write;
        PlistValue tree; // null: the stream must give none
    };
    // The first zero follows plain ASCII, the second a letter beyond it, so a shortcut for ASCII
    // text cannot hide a gap in the handling of other text, or the other way round.
    const QString nulInAscii = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    const QString nulAfterNonAscii = QStringLiteral("é") + QChar(0);
    const QString surrogateKey = QStringLiteral("k") + QChar(0xD800);
    // The accepted cases show the order of calls that the stream needs: a key before each value in
    // a dictionary, an end call that matches the begin call, and exactly one value at the top. The
    // refused ones break one of these rules or write something that the stream does not take.
    const Case cases[] = {
        {"empty containers inside others",
         [](plist::XmlStream &s) {
             s.beginDict();
             s.key(u"a");
             s.beginArray();
             s.beginDict();
             s.endDict();
             s.beginArray();
             s.endArray();
             s.endArray();
             s.key(u"b & <c>");
             s.beginDict();
             s.endDict();
             s.key(u"n");
             s.integer(-3);
             s.key(u"t");
             s.boolean(true);
             s.endDict();
         },
         PlistValue(
             PlistDict{{"a", PlistValue(PlistArray{PlistValue(PlistDict{}), PlistValue(PlistArray{})})},
                       {"b & <c>", PlistValue(PlistDict{})},
                       {"n", PlistValue(-3)},
                       {"t", PlistValue(true)}})},
        {"an empty array at the top",
         [](plist::XmlStream &s) {
             s.beginArray();
             s.endArray();
         },
         PlistValue(PlistArray{})},
        {"nothing written", [](plist::XmlStream &) {}, PlistValue()},
        {"a container left open",
         [](plist::XmlStream &s) {
             s.beginArray();
             s.real(1);
         },
         PlistValue()},
        {"a container closed that was never opened",
         [](plist::XmlStream &s) {
             s.string(u"x");
             // The text before it is a complete value, yet the surplus end call must still spoil
             // the result.
             s.endDict();
         },
         PlistValue()},
        {"an array closed as a dictionary",
         [](plist::XmlStream &s) {
             s.beginArray();
             // The numbers of begin and end calls match, so counting the depth would not reveal
             // the mistake; the stream has to remember which kind of container is open.
             s.endDict();
         },
         PlistValue()},
        {"two values at the top",
         [](plist::XmlStream &s) {
             s.boolean(true);
             s.boolean(false);
         },
         PlistValue()},
        {"a key at the top",
         [](plist::XmlStream &s) {
             // A key has its place inside a dictionary, and the value that follows does not make
             // up for the missing one.
             s.key(u"k");
             s.integer(1);
         },
         PlistValue()},
        {"a real that is not finite",
         [](plist::XmlStream &s) {
             s.beginArray();
             // serialize leaves such a list to libplist, while the stream has to give up.
             s.real(std::nan(""));
             s.endArray();
         },
         PlistValue()},
        {"U+0000 in a text", [&](plist::XmlStream &s) { s.string(nulInAscii); }, PlistValue()},
        {"U+0000 after a character beyond ASCII", [&](plist::XmlStream &s) { s.string(nulAfterNonAscii); },
         PlistValue()},
        {"a key with a lone surrogate",
         [&](plist::XmlStream &s) {
             s.beginDict();
             // serialize accepts a lone surrogate in a text value and writes a replacement; the
             // stream refuses one in a key.
             s.key(surrogateKey);
             s.boolean(false);
             s.endDict();
         },
         PlistValue()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        plist::XmlStream stream;
        c.write(stream);
        // The single calls are not checked for errors. A mistake made early in the sequence has to
        // be remembered until finish, which tells whether there is a document.
        const std::optional<QByteArray> text = stream.finish();
        if (c.tree.isNull()) {
            EXPECT_FALSE(text);
            continue;
        }
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, libplistXml(c.tree));
    }
}

namespace {

// Walks a libplist tree and copies it into a PlistValue; the nodes stay with the caller. It
// supplies the reference for the reading tests, so it must not go through the module's own parser.
PlistValue fromLibplist(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return PlistValue(b != 0);
    }
    case PLIST_UINT: {
        uint64_t u = 0;
        plist_get_uint_val(node, &u);
        // An unsigned number beyond the signed range turns negative here: 18446744073709551615
        // becomes -1. plist::parse is held to the same reading.
        return PlistValue(static_cast<qint64>(u));
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return PlistValue(d);
    }
    case PLIST_STRING: {
        uint64_t length = 0;
        // The pointer leads into the node's own storage and must not be freed. Using the length
        // keeps a text with a zero in it whole.
        const char *text = plist_get_string_ptr(node, &length);
        return PlistValue(QString::fromUtf8(text, qsizetype(length)));
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char *bytes = plist_get_data_ptr(node, &length);
        return PlistValue(QByteArray(bytes, qsizetype(length)));
    }
    case PLIST_UID: {
        uint64_t u = 0;
        plist_get_uid_val(node, &u);
        // The same one-entry dictionary that the binary and XML readings are compared by, since
        // PlistValue is given no UID kind here.
        return PlistValue(PlistDict{{"CF$UID", PlistValue(static_cast<qint64>(u))}});
    }
    case PLIST_ARRAY: {
        PlistArray out;
        for (uint32_t i = 0; i < plist_array_get_size(node); ++i)
            out.append(fromLibplist(plist_array_get_item(node, i)));
        return PlistValue(out);
    }
    case PLIST_DICT: {
        PlistDict out;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        // The end shows by a missing value, not by a count. libplist allocates a copy of the key
        // for each entry, which has to be freed, whereas the value still belongs to the
        // dictionary. The iterator itself is released after the loop.
        for (;;) {
            char *key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, it, &key, &value);
            if (!value)
                break;
            out.insert(QString::fromUtf8(key), fromLibplist(value));
            free(key);
        }
        free(it);
        return PlistValue(out);
    }
    default:
        // A text that matches no expected value, so an unforeseen kind, such as a date, makes a
        // comparison fail and names the reason.
        return PlistValue(QStringLiteral("a kind these tests do not write"));
    }
}

// What libplist itself reads from XML text, whole.
std::optional<PlistValue> libplistRead(const QByteArray &xml)
{
    // Starts as null and stays so when libplist cannot read the text, which is how a failure is
    // told from a value.
    plist_t root = nullptr;
    plist_from_xml(xml.constData(), uint32_t(xml.size()), &root);
    if (!root)
        return std::nullopt;
    PlistValue out = fromLibplist(root);
    plist_free(root);
    return out;
}

// What libplist itself reads from a dictionary of strings.
std::optional<PlistDict> libplistStrings(const QByteArray &xml)
{
    const std::optional<PlistValue> read = libplistRead(xml);
    // Checks the top alone. That the members are strings is up to the text the caller passes in.
    return read && read->isDict() ? std::optional<PlistDict>(read->toDict()) : std::nullopt;
}

} // namespace

// A dictionary of strings is read without libplist: it must read exactly what libplist reads.
TEST(PlistIO, dictionaryOfStringsReadsAsLibplistReadsIt)
{
    PlistDict table;
    for (int i = 0; i < 300; ++i)
        table.insert(QStringLiteral("AssetSets:Windows:Mixer:Strip %1:Background").arg(i),
                     PlistValue(QStringLiteral("sRGBColor:{%1,56,62,100}").arg(i % 256)));
    // The value already looks like escaped markup. It must be escaped once more on writing and
    // unescaped just once on reading, so that &amp; comes back as five characters and not as one.
    table.insert(QStringLiteral("markup <&> \"q\" 'a'"), PlistValue(QStringLiteral("<b>&amp;</b>")));
    // White space at both ends and the line break inside belong to the text and must not be
    // trimmed or folded.
    table.insert(QStringLiteral("grüße 😀"), PlistValue(QStringLiteral("  spaced\n\tand tabbed  ")));
    table.insert(QStringLiteral("empty"), PlistValue(QString()));
    const QByteArray xml = plist::serialize(PlistValue(table));
    const std::optional<PlistDict> reference = libplistStrings(xml);
    ASSERT_TRUE(reference);
    // The reference must be complete itself before it can serve as the measure.
    ASSERT_EQ(reference->size(), table.size());
    const std::optional<PlistValue> read = plist::parse(xml);
    ASSERT_TRUE(read && read->isDict());
    EXPECT_EQ(read->toDict(), *reference);
    // Compared with the source too, so a loss that both readers had in common would still show.
    EXPECT_EQ(read->toDict(), table);
}

// Text as people and other writers put it: references, duplicate keys, an empty dictionary, and
// shapes the quick reader leaves to libplist, each read to what the XML says.
TEST(PlistIO, dictionaryOfStringsInItsVariousSpellings)
{
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n";
    // The expected values are written by hand, not taken from libplist. In the first case &#x41;
    // is hexadecimal for A and &#66; is decimal for B, so the key reads aAB.
    const struct
    {
        const char *name;
        QByteArray body;
        PlistDict expected;
    } cases[] = {
        {"references", "<dict><key>a&#x41;&#66;</key><string>&lt;&gt;&amp;&quot;&apos;</string></dict>",
         PlistDict{{"aAB", PlistValue(QStringLiteral("<>&\"'"))}}},
        {"later duplicate wins", "<dict><key>k</key><string>1</string><key>k</key><string>2</string></dict>",
         PlistDict{{"k", PlistValue(QStringLiteral("2"))}}},
        {"empty string element", "<dict><key>k</key><string/></dict>",
         PlistDict{{"k", PlistValue(QString())}}},
        {"empty dictionary", "<dict/>", PlistDict{}},
        {"comment", "<dict><!-- c --><key>k</key><string>v</string></dict>",
         PlistDict{{"k", PlistValue(QStringLiteral("v"))}}},
        {"cdata", "<dict><key>k</key><string><![CDATA[<v>]]></string></dict>",
         PlistDict{{"k", PlistValue(QStringLiteral("<v>"))}}},
        {"not only strings", "<dict><key>k</key><string>v</string><key>n</key><integer>3</integer></dict>",
         PlistDict{{"k", PlistValue(QStringLiteral("v"))}, {"n", PlistValue(3)}}},
        {"nested", "<dict><key>d</key><dict><key>k</key><string>v</string></dict></dict>",
         PlistDict{{"d", PlistValue(PlistDict{{"k", PlistValue(QStringLiteral("v"))}})}}},
    };
    for (const auto &c : cases) {
        const std::optional<PlistValue> read = plist::parse(head + c.body + "\n</plist>\n");
        ASSERT_TRUE(read && read->isDict()) << c.name;
        EXPECT_EQ(read->toDict(), c.expected) << c.name;
    }
}

// Unfinished text is refused whichever reader takes it.
TEST(PlistIO, brokenDictionaryOfStringsIsRefused)
{
    // The key is complete in both texts, so a reader that kept what it had so far would return
    // part of a dictionary instead of nothing.
    const QByteArray cases[] = {
        "<plist><dict><key>k</key><string>v</string></plist>", // unclosed dict
        "<plist><dict><key>k</key><string>v</dict></plist>",   // unclosed string
    };
    for (const QByteArray &xml : cases)
        EXPECT_FALSE(plist::parse(xml)) << xml.constData();
}

// Plain property lists are read without libplist: every kind they hold must read exactly as
// libplist reads it, numbers to the bit.
TEST(PlistIO, plainXmlReadsAsLibplistReadsIt)
{
    PlistArray reals;
    // Finite numbers alone, because the quick reader hands on a spelling such as inf.
    for (const double d : {0.0, -0.0, 0.1, 1.0 / 3, 1e-7, 1e17, 123456789.123, 0.30000000000000004, 2.5e-300,
                           5e-324, std::numeric_limits<double>::max(), std::numeric_limits<double>::min()})
        reals.append(PlistValue(d));
    uint64_t state = 0x9E3779B97F4A7C15u; // a fixed sequence of magnitudes and mantissas
    for (int i = 0; i < 2000; ++i) {
        // The same sequence as in the test of written reals, so reading is tried on numbers whose
        // text is compared with libplist's there.
        state = state * 6364136223846793005u + 1442695040888963407u;
        const double mantissa = double(state >> 11) / double(uint64_t(1) << 53);
        reals.append(PlistValue((i % 2 ? -1 : 1) * mantissa * std::pow(10.0, (i % 41) - 20)));
    }
    PlistDict settings;
    for (int i = 0; i < 300; ++i)
        settings.insert(QStringLiteral("arrangeStrip%1Color").arg(i),
                        PlistValue(QStringLiteral("sRGBColor:{%1,56,62,100}").arg(i % 256)));
    // Data is left out on purpose: one such element makes the quick reader decline the whole text,
    // and there would be no quick result to compare.
    const PlistValue tree(PlistDict{
        {"settings", PlistValue(settings)},
        {"supportedVersions", PlistValue(PlistArray{PlistValue("11.0.1"), PlistValue("12.0.1")})},
        {"reals", PlistValue(reals)},
        {"integers", PlistValue(PlistArray{PlistValue(0), PlistValue(7), PlistValue(-7),
                                           PlistValue(std::numeric_limits<qint64>::min()),
                                           PlistValue(std::numeric_limits<qint64>::max())})},
        {"flags", PlistValue(PlistArray{PlistValue(true), PlistValue(false)})},
        {"texts", PlistValue(PlistArray{PlistValue(QStringLiteral("markup <&> \"q\" 'a'")),
                                        PlistValue(QStringLiteral("grüße 😀")),
                                        PlistValue(QStringLiteral("  spaced\n\tand tabbed  ")),
                                        PlistValue(QString())})},
        {"empties", PlistValue(PlistArray{PlistValue(PlistDict()), PlistValue(PlistArray())})},
        {"nested", PlistValue(PlistDict{{"a", PlistValue(PlistArray{PlistValue(PlistDict{
                                                  {"b", PlistValue(PlistArray{PlistValue(1.5)})}})})}})},
        {"archive reference", PlistValue(PlistDict{{"CF$UID", PlistValue(3)}})},
    });
    const QByteArray xml = plist::serialize(tree);
    const std::optional<PlistValue> quick = plist::detail::parsePlainXml(xml);
    ASSERT_TRUE(quick); // read by the quick reader, not handed on
    const std::optional<PlistValue> reference = libplistRead(xml);
    ASSERT_TRUE(reference);
    EXPECT_EQ(*quick, *reference);
    // Equality may hold between an integer and a real of the same size, so the kinds are compared
    // member by member.
    expectSameTypes(*quick, *reference);
    EXPECT_EQ(*quick, tree);
}

// Spellings other writers use: the quick reader takes the plain ones and hands the others to
// libplist, and either way the value is libplist's.
TEST(PlistIO, plainXmlInItsVariousSpellings)
{
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    // Ends up with the string inside 100 arrays. That is past the reach of the quick reader but
    // well below the 512 levels that parse accepts, so the text must still be read.
    QByteArray deep = "<string>x</string>";
    for (int i = 0; i < 100; ++i)
        deep = "<array>" + deep + "</array>";
    // The cases marked false are mostly spellings on which a simple reader and libplist could
    // disagree. As octal 010 is 8 where a decimal reader would see 10, and -9223372036854775809
    // lies one below the smallest signed value. Declining them leaves the decision to libplist.
    const struct
    {
        QByteArray body;
        bool quick; // read without libplist
    } cases[] = {
        {"<integer>-0</integer>", true},
        {"<integer>010</integer>", false}, // octal to libplist
        {"<integer>0x10</integer>", false},
        {"<integer> 5</integer>", false},
        {"<integer>+5</integer>", false},
        {"<integer>18446744073709551615</integer>", false}, // the unsigned range
        {"<integer>-9223372036854775809</integer>", false},
        {"<integer></integer>", false},
        {"<real>1E+2</real>", true},
        {"<real>-0.0</real>", true},
        {"<real>1.</real>", false},
        {"<real>.5</real>", false},
        {"<real>inf</real>", false},
        {"<real> 1.5</real>", false},
        {"<array><true/><false/><string/><dict/><array/></array>", true},
        {"<dict><key>k</key><integer>1</integer><key>k</key><real>2.5</real></dict>", true},
        {"<dict><key>CF$UID</key><integer>4</integer></dict>", true},
        {"<dict><key>d</key><data>AAH/</data></dict>", false},
        {"<array><!-- c --><integer>1</integer></array>", false},
        {"<array>\r\n<integer>1</integer></array>", false},
        {deep, false}, // deeper than the quick reader goes
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body.left(80).toStdString());
        const QByteArray xml = head + c.body + "\n</plist>\n";
        const std::optional<PlistValue> reference = libplistRead(xml);
        ASSERT_TRUE(reference);
        // Asks the quick reader by itself. No value means that it declined the text, not that the
        // text is bad, since parse must still read it below.
        EXPECT_EQ(plist::detail::parsePlainXml(xml).has_value(), c.quick);
        const std::optional<PlistValue> read = plist::parse(xml);
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, *reference);
        // Equal numbers are not enough: 1E+2 has to come back as a real and not as the integer
        // 100.
        expectSameTypes(*read, *reference);
    }
}
