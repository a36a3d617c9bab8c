/*
 * Writes small host bundles, frameworks inside them and colour catalogs to disk. The path returned
 * by makeHost is what makeFramework takes as its host, and makeFramework in turn writes a catalog
 * when it is given colours. A property list that can't be written ends the process.
 */
#include "testsupport/hostkitfixtures.h"

#include "assetcatalog/assetstorage.h"
#include "assetcatalog/renditionrecord.h"
#include "foundation/plistio.h"

#include <QDir>
#include <QImage>
#include <QtEndian>

namespace hktest {

namespace {
// Shared by tests and benchmarks: a fixture that cannot be written leaves nothing worth running.
void writeOrStop(const Result<void> &written)
{
    if (!written)
        qFatal("%s", qPrintable(written.error()));
}
} // namespace

QString makeHost(const QString &dir, const QString &identifier, const QString &version)
{
    // The bundle name is fixed, so two hosts made in the same folder share one bundle and the
    // later Info.plist is the one written last. Use separate folders for separate hosts.
    const QString app = dir + QStringLiteral("/Host.app");
    QDir().mkpath(app + QStringLiteral("/Contents/MacOS"));
    QDir().mkpath(app + QStringLiteral("/Contents/Resources"));
    writeOrStop(plist::writeFile(app + QStringLiteral("/Contents/Info.plist"),
                                 PlistValue(PlistDict{{"CFBundleIdentifier", identifier},
                                                      {"CFBundleShortVersionString", version},
                                                      {"CFBundleExecutable", "Host"}})));
    return app;
}

QString makeFramework(const QString &host, const QString &name, const QString &identifier,
                      const std::vector<CatalogColor> &colors)
{
    const QString resources =
        host + QStringLiteral("/Contents/Frameworks/%1.framework/Versions/A/Resources").arg(name);
    QDir().mkpath(resources);
    writeOrStop(plist::writeFile(
        resources + QStringLiteral("/Info.plist"),
        PlistValue(PlistDict{{"CFBundleIdentifier", identifier}, {"CFBundleExecutable", name}})));
    // Without colours there is no catalog file at all, rather than an empty one.
    if (!colors.empty())
        writeCatalog(resources + QStringLiteral("/Assets.car"), colors);
    return resources;
}

void writeCatalog(const QString &path, const std::vector<CatalogColor> &colors)
{
    std::unique_ptr<AssetStorage> storage = AssetStorage::create(path);
    std::unique_ptr<AssetTree> tree = storage->createTree(QStringLiteral("RENDITIONS"));
    quint16 id = 1;
    for (const CatalogColor &c : colors) {
        rendition::ColorRecord r;
        r.name = c.name;
        r.colorSpace = c.space;
        r.components = c.components;
        QByteArray key(8, '\0');
        // The counter goes big-endian into bytes 2 and 3 and the rest stays zero: the first colour
        // has 00 01 there, the 300th 01 2C. This keeps keys distinct for up to 65536 colours.
        qToBigEndian<quint16>(id++, key.data() + 2);
        tree->setValue(key, *rendition::makeColor(r));
    }
    // The tree is closed before the storage that created it.
    tree->close();
    storage->close();
}

unsigned pixelAt(const QImage &image, int x, int y)
{
    // The result reads as 0xAARRGGBB, so opaque red is 0xFFFF0000. The position must lie inside
    // the image. The whole image is converted on each call, which adds up in loops over many
    // pixels.
    return image.convertToFormat(QImage::Format_ARGB32).pixel(x, y);
}

} // namespace hktest
