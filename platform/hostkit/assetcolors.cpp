// Named colours of a bundle: the colour renditions of its asset catalogue (Resources/Assets.car).
// The first colour rendition of a name in the catalogue's order is the default appearance's.
// Catalogues are read once per process; they change only while the host is not running.

#include "assetcatalog/assetstorage.h"
#include "assetcatalog/renditionrecord.h"
#include "colordata.h"
#include "hostkitlogging.h"

#include <QFileInfo>
#include <QHash>
#include <mutex>

namespace hk {

namespace {

using Catalog = QHash<QString, ColorData>;

Catalog readCatalog(const QString &path)
{
    Catalog colors;
    std::unique_ptr<AssetStorage> storage = AssetStorage::open(path, assetcatalog::Mode::ReadOnly);
    if (!storage)
        return colors;
    std::unique_ptr<AssetTree> tree =
        storage->openTree(QStringLiteral("RENDITIONS"), assetcatalog::Mode::ReadOnly);
    if (!tree)
        return colors;
    for (AssetTreeIterator it = tree->iterator(); !it.isAtEnd(); it.next()) {
        if (!it.value() || it.valueSize() <= 0)
            continue;
        const std::optional<rendition::Fields> f = rendition::read(it.value(), it.valueSize());
        if (!f || f->kind != rendition::kColorKind || f->layout != rendition::kColorLayout ||
            !f->colorSpace || colors.contains(f->name))
            continue;
        ColorData d;
        if (f->components.size() == 2) {
            d.model = ColorModel::GenericGray;
            d.c[0] = d.c[1] = d.c[2] = f->components[0];
            d.c[3] = f->components[1];
        } else if (f->components.size() == 4 || f->components.size() == 3) {
            // Three components are an RGB colour without alpha, as older catalogues store them.
            d.model = *f->colorSpace == rendition::kDisplayP3 ? ColorModel::DisplayP3 : ColorModel::SRGB;
            std::copy(f->components.begin(), f->components.end(), d.c);
            if (f->components.size() == 3)
                d.c[3] = 1.0;
        } else {
            qCWarning(lcHostKit) << "colour rendition" << f->name << "has" << f->components.size()
                                 << "components";
            continue;
        }
        colors.insert(f->name, d);
    }
    return colors;
}

} // namespace

std::optional<ColorData> catalogColor(rt::Id bundle, const QString &name)
{
    const QString resources = qstr(rt::send<Obj>(bundle, "resourcePath"_sel));
    if (resources.isEmpty())
        return std::nullopt;
    const QString path = resources + QLatin1String("/Assets.car");
    static std::mutex mutex;
    static QHash<QString, Catalog> cache;
    std::lock_guard lock(mutex);
    auto it = cache.find(path);
    if (it == cache.end())
        it = cache.insert(path, QFileInfo::exists(path) ? readCatalog(path) : Catalog());
    const auto found = it->constFind(name);
    if (found == it->cend())
        return std::nullopt;
    return *found;
}

} // namespace hk
