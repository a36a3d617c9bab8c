/*
 * Writes small asset catalogues, has colours applied to them and compares the records read back
 * with the ones written. The first tests call AssetCarHelper::updateColors on a single file, to
 * fix which records it recolours and how it treats grey, damaged or missing input. Later ones go
 * through Utility::UpdateAssetCar, which sorts colours by key prefix into two catalogues and
 * starts each live file from its backup. Records are compared by position, so the order in which a
 * test lists them matters.
 */
#include "assetcarhelper.h"
#include "assetcatalog/assetstorage.h"
#include "assetcatalog/renditionrecord.h"
#include "testsupport/portingfixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Padded to three digits so that key order is index order: 2 gives key-002, which sorts before
// key-010, while unpadded key-10 would sort before key-2. The tests rely on this when they compare
// after[i] with original[i].
QByteArray key(int n)
{
    return QByteArray("key-") + QByteArray::number(n).rightJustified(3, '0');
}

QByteArray colorRecord(const char *name, std::vector<double> components, quint8 space = rendition::kSRGB,
                       QByteArray extension = {}, quint32 width = 0)
{
    rendition::ColorRecord r;
    r.name = QString::fromLatin1(name);
    r.components = std::move(components);
    r.colorSpace = space;
    r.extension = extension;
    r.width = width;
    return *rendition::makeColor(r);
}

// Replaces any catalogue already at the path, creating its folder if needed. The FACETKEYS tree is
// there to show that an update of the renditions leaves other trees as they were. Both trees are
// closed before the storage is.
void writeCatalogue(const QString &path, const std::vector<QByteArray> &values)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile::remove(path);
    auto storage = AssetStorage::create(path);
    auto tree = storage->createTree("RENDITIONS");
    for (size_t i = 0; i < values.size(); ++i)
        tree->setValue(key(int(i)), values[i]);
    tree->close();
    auto other = storage->createTree("FACETKEYS");
    other->setValue("facet", "unchanged");
    other->close();
    ASSERT_TRUE(storage->close());
}

// Returns the values in tree order. A catalogue that cannot be opened gives an empty list, so
// check the size before indexing where that could happen.
std::vector<QByteArray> readCatalogue(const QString &path)
{
    std::vector<QByteArray> out;
    auto storage = AssetStorage::open(path, assetcatalog::Mode::ReadOnly);
    if (!storage)
        return out;
    auto tree = storage->openTree("RENDITIONS", assetcatalog::Mode::ReadOnly);
    for (auto it = tree->iterator(); !it.isAtEnd(); it.next())
        out.emplace_back(it.value(), it.valueSize());
    return out;
}

// The record must be readable, as the result of read is used unchecked.
std::vector<double> components(const QByteArray &record)
{
    return rendition::read(record)->components;
}

} // namespace

TEST(AssetCar, rewritesNamedColourRenditionsOnly)
{
    QTemporaryDir dir;
    const QString car = dir.filePath("Assets.car");
    // The checks below use these positions. The first record has to stay ahead of the grey ones,
    // which are rebuilt from it. The last is an image that shares its name with a colour in the
    // collection, so a matching name alone must not be enough for a rewrite.
    const std::vector<QByteArray> original{
        colorRecord("Colors/First", {0.1, 0.1, 0.1, 1}, rendition::kSRGB, QByteArray(12, 'e'),
                    7), // the template
        colorRecord("Colors/TrackHeader/Background", {0, 0, 0, 1}),
        colorRecord("Colors/Wide", {0, 0, 0, 1}, rendition::kDisplayP3),
        colorRecord("Colors/GreyA", {0.5, 1}, rendition::kGrey, QByteArray(12, 'g')),
        colorRecord("Colors/GreyB", {0.25, 0.5}, rendition::kGrey),
        colorRecord("Colors/Untouched", {0.3, 0.3, 0.3, 1}),
        colorRecord("Colors/Odd", {1, 2, 3}),
        *rendition::makeOther(rendition::kImageKind, rendition::kImageLayout, "Colors/TrackHeader/Background",
                              "png"),
    };
    writeCatalogue(car, original);
    // Colors/Untouched is left out on purpose, while Colors/Odd is named and must still keep its
    // bytes because it has three components.
    const QHash<QString, Color> collection{
        {"Colors/TrackHeader/Background", Color::srgb(1, 0, 0, 0.5)},
        {"Colors/Wide", Color::srgb(1, 0, 0, 1)},
        {"Colors/GreyA", Color::srgb(0, 1, 0, 1)},
        {"Colors/GreyB", Color::srgb(0, 0, 1, 0.25)},
        {"Colors/Odd", Color::srgb(1, 1, 1, 1)},
    };
    EXPECT_TRUE(AssetCarHelper::updateColors(car, collection));
    const std::vector<QByteArray> after = readCatalogue(car);
    ASSERT_EQ(after.size(), original.size());

    EXPECT_EQ(after[0], original[0]);
    EXPECT_EQ(components(after[1]), (std::vector<double>{1, 0, 0, 0.5}));
    // sRGB red in Display P3, through the published sRGB-to-Display-P3 matrix (both D65) and the
    // sRGB transfer curve that Display P3 shares: (0.9175, 0.2003, 0.1386).
    const std::vector<double> wide = components(after[2]);
    ASSERT_EQ(wide.size(), 4u);
    // Pure red is 1, 0, 0 in linear light too. The matrix turns it into about 0.8225, 0.0332,
    // 0.0171, and the transfer curve encodes these as the expected values. The tolerance covers
    // their rounding to four decimals.
    EXPECT_NEAR(wide[0], 0.9175, 5e-4);
    EXPECT_NEAR(wide[1], 0.2003, 5e-4);
    EXPECT_NEAR(wide[2], 0.1386, 5e-4);
    EXPECT_EQ(wide[3], 1);

    // Grey renditions become four-component renditions built from the template, each with its own
    // name and colour, keeping the template's size fields and its extension length.
    const auto greyA = rendition::read(after[3]);
    EXPECT_EQ(greyA->name, "Colors/GreyA");
    EXPECT_EQ(greyA->componentCount, 4u);
    EXPECT_EQ(greyA->components, (std::vector<double>{0, 1, 0, 1}));
    // The letters show where the bytes come from: the template's extension is filled with e, this
    // record's own with g, and the g bytes must survive. The width of 7, on the other hand, can
    // only be the template's, because the grey record was made with 0.
    EXPECT_EQ(greyA->extension, QByteArray(12, 'g'));
    EXPECT_EQ(greyA->width, 7u);
    const auto greyB = rendition::read(after[4]);
    EXPECT_EQ(greyB->name, "Colors/GreyB");
    EXPECT_EQ(greyB->components, (std::vector<double>{0, 0, 1, 0.25}));

    for (size_t i : {5u, 6u, 7u})
        EXPECT_EQ(after[i], original[i]) << i; // not named, a three-component record, an image
    auto storage = AssetStorage::open(car, assetcatalog::Mode::ReadOnly);
    EXPECT_EQ(storage->openTree("FACETKEYS", assetcatalog::Mode::ReadOnly)->value("facet"),
              QByteArray("unchanged"));
}

TEST(AssetCar, greyBeforeAnyColourRenditionKeepsItsColour)
{
    QTemporaryDir dir;
    const QString car = dir.filePath("Assets.car");
    const std::vector<QByteArray> original{colorRecord("Colors/Grey", {0.5, 1}, rendition::kGrey)};
    writeCatalogue(car, original);
    // With no four-component record ahead of it there is no template to rebuild the grey one from.
    // It is left byte for byte as it was, and the update still counts as a success.
    EXPECT_TRUE(AssetCarHelper::updateColors(car, {{"Colors/Grey", Color::srgb(1, 0, 0, 1)}}));
    EXPECT_EQ(readCatalogue(car), original);
}

TEST(AssetCar, damagedAndMissingCataloguesAreLeftAlone)
{
    QTemporaryDir dir;
    const QString car = dir.filePath("Assets.car");
    // A record that claims an extension longer than itself.
    QByteArray damaged = colorRecord("Colors/X", {0, 0, 0, 1});
    const quint32 huge = 1u << 30;
    // Overwrites the stored extension length with 1073741824, far beyond the end of the record, so
    // a reader that believed it would run past the data.
    std::memcpy(damaged.data() + rendition::kExtensionLengthOffset, &huge, 4);
    writeCatalogue(car, {damaged, colorRecord("Colors/X", {0, 0, 0, 1}).left(150)});
    // Unreadable records are passed over and do not fail the update, unlike the missing file
    // below. The second record is cut to 150 bytes to cover one that ends too early.
    EXPECT_TRUE(AssetCarHelper::updateColors(car, {{"Colors/X", Color::srgb(1, 1, 1, 1)}}));
    EXPECT_EQ(readCatalogue(car)[0], damaged);
    // A catalogue that is not there cannot take the theme's colours: the apply hears of it.
    const Result<void> missing =
        AssetCarHelper::updateColors(dir.filePath("missing.car"), {{"Colors/X", Color::srgb(1, 1, 1, 1)}});
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().contains(dir.filePath("missing.car")));
    // The failed call must not leave a new, empty catalogue behind either.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing.car")));
}

TEST(AssetCar, collectionIsSplitByCatalogueAndVersionCode)
{
    struct Case
    {
        const char *version;
        bool resources, generative;
    };
    // The three versions cover no catalogue, the resources catalogue alone, and both. Folder index
    // 0 is the resources one and index 4 the generative one.
    for (const Case &c :
         {Case{"10.6.3", false, false}, Case{"10.8.1", true, false}, Case{"11.0.0", true, true}}) {
        SCOPED_TRACE(c.version);
        Utility &u = startWithHost(c.version);
        const QString liveRes = u.logicProFrameworkPaths()[0] + "/Assets.car";
        const QString liveGI = u.logicProFrameworkPaths()[4] + "/Assets.car";
        const std::vector<QByteArray> shipped{colorRecord("Colors/TrackHeader/Background", {0, 0, 0, 1}),
                                              colorRecord("GIEditorControlFill", {0, 0, 0, 1})};
        writeCatalogue(u.backupResourceFolderPaths()[0] + "/Assets.car", shipped);
        writeCatalogue(u.backupResourceFolderPaths()[4] + "/Assets.car", shipped);
        // The live catalogues were changed by an earlier apply: each run starts from the backup.
        writeCatalogue(liveRes, {colorRecord("Colors/Stale", {1, 1, 1, 1})});
        // The folder is not created when the host lacks it, since that would give the host a
        // framework its version does not have.
        if (QDir(u.logicProFrameworkPaths()[4]).exists())
            writeCatalogue(liveGI, {colorRecord("Colors/Stale", {1, 1, 1, 1})});

        // The prefix picks the catalogue and is dropped, and the dots of the rest become slashes:
        // Asset_Car.Colors.TrackHeader.Background ends up as Colors/TrackHeader/Background. A key
        // with neither prefix goes nowhere. The call succeeds even for 10.6.3, where nothing is
        // written.
        EXPECT_TRUE(u.UpdateAssetCar({{"Asset_Car.Colors.TrackHeader.Background", Color::srgb(1, 0, 0, 1)},
                                      {"Asset_Car_GI.GIEditorControlFill", Color::srgb(0, 1, 0, 1)},
                                      {"Colors.Elsewhere", Color::srgb(0, 0, 1, 1)}}));
        const auto res = readCatalogue(liveRes);
        if (!c.resources) {
            EXPECT_EQ(rendition::read(res[0])->name, "Colors/Stale"); // nothing at all happens
            continue;
        }
        // The live file held one stale record, so two records here mean that it was started again
        // from the backup.
        ASSERT_EQ(res.size(), 2u);
        EXPECT_EQ(components(res[0]), (std::vector<double>{1, 0, 0, 1}));
        EXPECT_EQ(res[1], shipped[1]); // "Asset_Car." colours only go to this catalogue
        if (c.generative) {
            const auto gi = readCatalogue(liveGI);
            // This record has the name that was coloured red in the other catalogue, so its
            // unchanged bytes show that the two sets of colours do not mix.
            EXPECT_EQ(gi[0], shipped[0]);
            EXPECT_EQ(components(gi[1]), (std::vector<double>{0, 1, 0, 1}));
        }
    }
}

// A backup catalogue that is not whole is never the start of a live one: that live catalogue keeps
// its bytes and the failure names the backup, while the other catalogue is still themed.
TEST(AssetCar, catalogueWhoseBackupIsDamagedKeepsItsLiveBytes)
{
    Utility &u = startWithHost("11.0.0");
    const QString backupRes = u.backupResourceFolderPaths()[0] + "/Assets.car";
    const QString liveRes = u.logicProFrameworkPaths()[0] + "/Assets.car";
    const QString liveGI = u.logicProFrameworkPaths()[4] + "/Assets.car";
    const std::vector<QByteArray> shipped{colorRecord("GIEditorControlFill", {0, 0, 0, 1})};
    writeCatalogue(u.backupResourceFolderPaths()[4] + "/Assets.car", shipped);
    writeCatalogue(liveRes, {colorRecord("Colors/Earlier", {1, 1, 1, 1})});
    QFile live(liveRes);
    ASSERT_TRUE(live.open(QIODevice::ReadOnly));
    const QByteArray before = live.readAll();
    live.close();
    // The folder has to be made here because writeCatalogue, which would create it, is not used
    // for the damaged backup.
    ASSERT_TRUE(QDir().mkpath(u.backupResourceFolderPaths()[0]));
    // Covers a backup of zero length and one whose content is no catalogue at all.
    for (const QByteArray &backup : {QByteArray(), QByteArray("not a catalogue")}) {
        QFile f(backupRes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(backup);
        f.close();

        const Result<void> updated =
            u.UpdateAssetCar({{"Asset_Car.Colors.Earlier", Color::srgb(1, 0, 0, 1)},
                              {"Asset_Car_GI.GIEditorControlFill", Color::srgb(0, 1, 0, 1)}});
        ASSERT_FALSE(updated);
        EXPECT_TRUE(updated.error().contains(backupRes)) << updated.error().toStdString();
        // Opened anew by its path in each round, so a file put in place of the old one would be
        // read and noticed.
        ASSERT_TRUE(live.open(QIODevice::ReadOnly));
        EXPECT_EQ(live.readAll(), before);
        live.close();
        // The generative catalogue is themed although the call as a whole reports a failure.
        const auto gi = readCatalogue(liveGI);
        ASSERT_EQ(gi.size(), 1u);
        EXPECT_EQ(components(gi[0]), (std::vector<double>{0, 1, 0, 1}));
    }
}

TEST(AssetCar, calibratedConvenienceColour)
{
    // The components are taken as calibrated RGB from 0 to 1. The catalogue tests above use sRGB
    // colours instead, so the two constructors must not be swapped.
    EXPECT_EQ(Utility::uiColorWithRed(0.1, 0.2, 0.3, 0.4), Color::calibrated(0.1, 0.2, 0.3, 0.4));
}
