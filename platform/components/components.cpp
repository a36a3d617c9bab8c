/*
 * Finds audio components by reading property lists from disk; no plug-in code is loaded. findAll
 * goes through the folders in their given order, sorts the bundle names in each, and appends what
 * componentsOfBundle reads from every bundle. That function turns an entry's three codes into
 * numbers with codeFromValue and drops the entry if one of them fails. Nothing is cached, so each
 * call reads the folders again.
 */
#include "components.h"

#include "foundation/plistio.h"
#include "foundation/standardpaths.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace components {

QStringList searchFolders()
{
    return {standardpaths::audioComponents(), standardpaths::systemAudioComponents()};
}

std::optional<std::uint32_t> codeFromValue(const PlistValue &value)
{
    if (value.isInteger()) {
        const qint64 v = value.toInteger();
        // Compared in 64 bits before narrowing: 4294967296 is refused here, where the cast alone
        // would make it 0.
        if (v < 0 || v > qint64(UINT32_MAX))
            return std::nullopt;
        return std::uint32_t(v);
    }
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    if (text.size() != 4)
        return std::nullopt;
    std::uint32_t code = 0;
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return std::nullopt;
        // The first character ends up in the highest byte: "aufx" grows from 0x61 through 0x6175
        // and 0x617566 to 0x61756678.
        code = (code << 8) | c.unicode();
    }
    return code;
}

std::vector<Component> componentsOfBundle(const QString &bundlePath)
{
    std::vector<Component> found;
    const std::optional<PlistDict> info =
        plist::readDictionaryFile(bundlePath + QLatin1String("/Contents/Info.plist"));
    if (!info)
        return found;
    const PlistValue &list = info->value(QStringLiteral("AudioComponents"));
    if (!list.isArray())
        return found;
    found.reserve(std::size_t(list.toArray().size()));
    for (const PlistValue &entry : list.toArray()) {
        if (!entry.isDict())
            continue;
        const PlistDict &d = entry.toDict();
        const auto type = codeFromValue(d.value(QStringLiteral("type")));
        const auto subType = codeFromValue(d.value(QStringLiteral("subtype")));
        const auto manufacturer = codeFromValue(d.value(QStringLiteral("manufacturer")));
        // Tests whether a value is there, not whether it is nonzero: the integer 0 is a valid
        // code.
        if (!type || !subType || !manufacturer)
            continue;
        const PlistValue &name = d.value(QStringLiteral("name"));
        found.push_back({{*type, *subType, *manufacturer},
                         name.isString() ? std::optional<QString>(name.toString()) : std::nullopt,
                         bundlePath});
    }
    return found;
}

std::vector<Component> findAll()
{
    std::vector<Component> all;
    for (const QString &folder : searchFolders()) {
        // Plain code-point order, whatever the locale: the listing's own sorting is not wanted.
        QStringList bundles = QDir(folder).entryList({QStringLiteral("*.component")},
                                                     QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
        // Capitals come first in this order: "B.component" (U+0042) goes before "a.component"
        // (U+0061).
        std::sort(bundles.begin(), bundles.end(),
                  [](const QString &a, const QString &b) { return a.compare(b) < 0; });
        for (const QString &bundle : bundles) {
            std::vector<Component> found = componentsOfBundle(folder + u'/' + bundle);
            all.insert(all.end(), std::make_move_iterator(found.begin()),
                       std::make_move_iterator(found.end()));
        }
    }
    return all;
}

} // namespace components
