#include "foundation/plistio.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

PlistValue sample()
{
    PlistDict inner{{"flag", PlistValue(false)}, {"list", PlistValue(PlistArray{PlistValue(1), PlistValue("two")})}};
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
    ASSERT_EQ(a.type(), b.type()) << a.debugText().toStdString() << " vs " << b.debugText().toStdString();
    if (a.isDict()) {
        for (const auto &[k, v] : a.toDict())
            expectSameTypes(v, b.toDict().value(k));
    } else if (a.isArray()) {
        for (qsizetype i = 0; i < a.toArray().size(); ++i)
            expectSameTypes(a.toArray().at(i), b.toArray().at(i));
    }
}

} // namespace

TEST(PlistIO, roundTripKeepsValuesAndTypes)
{
    for (plist::Format format : {plist::Format::Xml, plist::Format::Binary}) {
        SCOPED_TRACE(format == plist::Format::Xml ? "xml" : "binary");
        const PlistValue original = sample();
        const QByteArray bytes = plist::serialize(original, format);
        ASSERT_FALSE(bytes.isEmpty());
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
    const QByteArray xml = plist::serialize(PlistValue(PlistDict{{"b", PlistValue(true)}, {"n", PlistValue(-2)}}));
    EXPECT_TRUE(xml.contains("<plist version=\"1.0\">"));
    EXPECT_TRUE(xml.contains("<true/>"));
    EXPECT_TRUE(xml.contains("<integer>-2</integer>"));
}

TEST(PlistIO, refusesWhatIsNotAPropertyList)
{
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
    for (qsizetype n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(plist::parse(bytes.left(n)).has_value()) << "first " << n << " of " << bytes.size() << " bytes";
    EXPECT_EQ(plist::parse(bytes), sample());
}

TEST(PlistIO, writeFileIsReadBackAndDictionaryReaderChecksTheTop)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sub/folder/a.plist");
    ASSERT_TRUE(plist::writeFile(path, sample(), plist::Format::Binary));
    EXPECT_EQ(plist::readFile(path), sample());
    ASSERT_TRUE(plist::writeFile(dir.filePath("list.plist"), PlistValue(PlistArray{PlistValue(1)})));
    EXPECT_FALSE(plist::readDictionaryFile(dir.filePath("list.plist")).has_value());
    EXPECT_FALSE(plist::readDictionaryFile(dir.filePath("missing.plist")).has_value());
}
