#pragma once

#include "foundation/bundle.h"
#include "foundation/plistvalue.h"

#include <QSet>
#include <QString>
#include <cstdint>
#include <vector>

// The plug-in catalogue of the plug-in groups tab: the installed effect plug-ins and the host's
// built-in ones, by manufacturer. Main thread only.
namespace plugincatalogue {

// One plug-in of the catalogue.
struct PluginInfo
{
    QString name;
    std::uint32_t type = 0;
    std::uint32_t subtype = 0;
    std::uint32_t manufacturer = 0;
    QString id;

    bool operator==(const PluginInfo &) const = default;
};

struct ManufacturerNode
{
    QString name;
    std::vector<PluginInfo> plugins;

    bool operator==(const ManufacturerNode &) const = default;
};

using Catalogue = std::vector<ManufacturerNode>;

// The manufacturer under which the built-in list is filed, replacing whatever was installed there.
inline constexpr QLatin1StringView kBuiltInManufacturer{"Logic"};

// A code's four bytes, high first, up to the first zero byte, read as UTF-8 (invalid sequences
// become U+FFFD).
QString fourCharCodeText(std::uint32_t code);

// Splits a component name into (manufacturer, plug-in name): before and after the first ":",
// each trimmed of spaces and tabs; an empty side falls back to the manufacturer code's text and
// to the whole untrimmed name. Without ":" the whole name under the code's text.
std::pair<QString, QString> splitComponentName(const QString &name, const QString &manufacturerText);

// Manufacturer text to a list of plug-in dictionaries ("name", "type", "subtype", "manufacturer",
// "id"): the installed effect and music-effect components, then the built-in list under "Logic".
PlistDict installedEffectPlugins(const Bundle &resources = Bundle::main());

// The resource LogicProPluginList.plist of the bundle: an array of plug-in dictionaries. Empty,
// with a line on standard output, when it is missing or not such an array.
PlistArray loadBuiltInPluginList(const Bundle &resources = Bundle::main());

// The catalogue the dictionary of installedEffectPlugins gives, made without that dictionary.
Catalogue installedCatalogue(const Bundle &resources = Bundle::main());

// Sorted catalogue nodes (manufacturers, then each one's plug-ins, by case-insensitive collation).
// Entries with a mistyped "name" are "Unknown", mistyped codes 0; an entry without "id" gets the
// identifier an installed component of those codes has.
Catalogue buildCatalogue(const PlistDict &plugins);

// The plug-ins whose name or whose manufacturer contains the search text (trimmed, case ignored);
// the whole catalogue for an empty text.
Catalogue filterCatalogue(const Catalogue &all, const QString &searchText);

// The catalogue restricted to the given identifiers, manufacturers without one left out.
Catalogue groupMembers(const Catalogue &all, const QSet<QString> &pluginIDs);

} // namespace plugincatalogue
