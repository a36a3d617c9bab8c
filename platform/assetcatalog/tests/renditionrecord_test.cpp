/*
 * Checks the byte layout of rendition records and the text dump of a catalog that holds them.
 * Colour records are built, compared field by field at fixed offsets and then read back, which
 * holds writer and reader to one layout. Further cases use over-long names and damaged records,
 * where the reader gives back just the parts it can place. The last test writes a catalog to a
 * temporary directory, closes it and dumps it after a read-only reopening.
 */
#include "assetcatalog/renditionrecord.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace {

quint32 u32At(const QByteArray &b, qsizetype offset)
{
    return qFromLittleEndian<quint32>(b.constData() + offset);
}
// Reads from the raw bytes because the components may start at an unaligned offset: after a
// 12-byte extension the first one is at 212, no multiple of 8.
double doubleAt(const QByteArray &b, qsizetype offset)
{
    return qFromLittleEndian<double>(b.constData() + offset);
}

TEST(RenditionRecord, colorRecord_putsEveryFieldAtItsOffset)
{
    struct Case
    {
        qsizetype extension;
        std::vector<double> components;
        quint8 space;
    };
    // Extension lengths of 0, 12 and 20 shift all that follows the extension, and the grey case
    // has two components instead of four, so neither length can be taken as fixed.
    const Case cases[] = {{0, {0.1, 0.2, 0.3, 0.4}, rendition::kSRGB},
                          {12, {0.1, 0.2, 0.3, 0.4}, rendition::kDisplayP3},
                          {20, {0.6, 0.9}, rendition::kGrey}};
    for (const Case &c : cases) {
        rendition::ColorRecord r;
        r.name = QStringLiteral("Colors/TrackHeader/Background");
        r.components = c.components;
        r.colorSpace = c.space;
        r.extension = QByteArray(c.extension, 'E');
        r.width = 3;
        const QByteArray b = *rendition::makeColor(r);
        const auto L = quint32(c.extension);
        // The fixed parts take 200 bytes and each component 8: an extension of 12 with four
        // components gives 200 + 12 + 32 = 244.
        EXPECT_EQ(b.size(), 200 + qsizetype(L) + 8 * qsizetype(c.components.size()));
        EXPECT_EQ(u32At(b, 24), 0u);
        EXPECT_EQ(qFromLittleEndian<quint16>(b.constData() + 36), 1009);
        // This QByteArray constructor stops at the first zero byte, so equality also shows that
        // the name is terminated.
        EXPECT_EQ(QByteArray(b.constData() + 40), QByteArray("Colors/TrackHeader/Background"));
        EXPECT_EQ(u32At(b, 168), L);
        EXPECT_EQ(b.mid(184, L), QByteArray(c.extension, 'E'));
        EXPECT_EQ(quint8(b.at(192 + L)), c.space);
        EXPECT_EQ(u32At(b, 196 + L), quint32(c.components.size()));
        for (size_t i = 0; i < c.components.size(); ++i)
            EXPECT_EQ(doubleAt(b, 200 + L + 8 * qsizetype(i)), c.components[i]);
        EXPECT_EQ(u32At(b, 8), 3u);

        const auto f = rendition::read(b);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->name, r.name);
        EXPECT_EQ(f->colorSpace, c.space);
        EXPECT_EQ(f->components, c.components);
        EXPECT_EQ(f->extension, r.extension);
    }
}

TEST(RenditionRecord, names_mustFitWithTheirTerminator)
{
    rendition::ColorRecord r;
    r.components = {0, 0, 0, 1};
    // 127 characters and the terminator fill the 128 bytes between offsets 40 and 168; one more
    // character leaves no place for the terminator.
    r.name = QString(127, QLatin1Char('n'));
    EXPECT_TRUE(rendition::makeColor(r));
    r.name = QString(128, QLatin1Char('n'));
    EXPECT_FALSE(rendition::makeColor(r));
    EXPECT_FALSE(rendition::makeOther(1, 12, QString(200, QLatin1Char('n')), "payload"));
}

TEST(RenditionRecord, otherRecords_andBrokenRecords_readSafely)
{
    const QByteArray image = *rendition::makeOther(rendition::kImageKind, rendition::kImageLayout,
                                                   QStringLiteral("Icon"), QByteArray(50, 'p'));
    const auto f = rendition::read(image);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->kind, rendition::kImageKind);
    EXPECT_FALSE(f->colorSpace);
    // 100 bytes end inside the name field, before the header is complete, so there is no result at
    // all.
    EXPECT_FALSE(rendition::read(image.left(100)));

    rendition::ColorRecord r;
    r.name = QStringLiteral("X");
    r.components = {1, 1, 1, 1};
    QByteArray broken = *rendition::makeColor(r);
    qToLittleEndian<quint32>(100000, broken.data() + rendition::kExtensionLengthOffset);
    const auto g = rendition::read(broken);
    ASSERT_TRUE(g);
    EXPECT_FALSE(g->colorSpace) << "an extension length past the end places nothing";
    EXPECT_TRUE(rendition::read(broken.left(210))) << "a cut colour record still gives its header";
}

} // namespace

#include "assetcatalog/assetstorage.h"
#include "assetcatalog/catalogdump.h"

#include <QTemporaryDir>

namespace {

TEST(CatalogDump, printsTreesEntriesAndRenditionFields)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Assets.car"));
    {
        auto storage = AssetStorage::create(path);
        auto tree = storage->createTree(QStringLiteral("RENDITIONS"));
        rendition::ColorRecord r;
        r.name = QStringLiteral("Colors/A");
        r.components = {0.5, 0.25, 1, 1};
        r.extension = QByteArray(4, 'x');
        tree->setValue(QByteArray("\x00\x01", 2), *rendition::makeColor(r));
        tree->close();
        auto facets = storage->createTree(QStringLiteral("FACETKEYS"));
        facets->setValue("Colors/A", QByteArray("\x00\x01", 2));
        facets->close();
        ASSERT_TRUE(storage->close());
    }
    auto storage = AssetStorage::open(path, AssetStorage::Mode::ReadOnly);
    ASSERT_TRUE(storage);
    // The trees come out in another order than they were created in, FACETKEYS first. The record's
    // size is 200 + 4 + 32 = 236.
    EXPECT_EQ(assetcatalog::dump(*storage).toStdString(),
              QStringLiteral("tree FACETKEYS (1 entries)\n"
                             "  key \"Colors/A\" size 2 0001\n"
                             "tree RENDITIONS (1 entries)\n"
                             "  key 0001 size 236 kind 0 layout 1009 name \"Colors/A\" ext 4 space 1 count 4 "
                             "[0.5,0.25,1,1]\n")
                  .toStdString());
}

} // namespace
