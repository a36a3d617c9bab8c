/*
 * Converts plug-in groups to and from property-list dictionaries and maps a style number to its
 * icon, label and image names. Both readers run through fromDictionary and differ only in how
 * strictly they take the style; both writers share toPlistDictionary. Reading is tolerant: entries
 * with an unsuitable type become empty or default values, and a group always results. Style
 * lookups go through rowForStyle, which has a row for every number, so the callers need no range
 * check.
 */
#include "plugingroup.h"

#include "common/hostversion.h"
#include "vtnodedata.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>

namespace {

struct StyleRow
{
    const char *icon;
    const char *label;
    const char *sourceImageKey;
    const char *colorButtonImage;
};

// Styles 1 to 7; 5 to 7 are the left-hand variants of 2 to 4. The image and label names spell
// "brakets", the host's image keys "brackets".
constexpr std::array<StyleRow, 7> kStyles{{
    {"icon_brakets", "Brakets", "MAMixer:mixer_insert_audio_brackets", "Plugin_brakets"},
    {"icon_dot", "Dot", "MAMixer:mixer_insert_audio_dot", "Plugin_dot"},
    {"icon_corner", "Corner", "MAMixer:mixer_insert_audio_corner", "Plugin_corner"},
    {"icon_sidebar", "Sidebar", "MAMixer:mixer_insert_audio_sidebar", "Plugin_sidebar"},
    {"icon_dot", "Dot", "MAMixer:mixer_insert_audio_dot_left", "Plugin_dot_Left"},
    {"icon_corner", "Corner", "MAMixer:mixer_insert_audio_corner_left", "Plugin_corner_Left"},
    {"icon_sidebar", "Sidebar", "MAMixer:mixer_insert_audio_sidebar_left", "Plugin_sidebar_Left"},
}};
// Used for style 0, negative styles and styles above 7. It differs from the row of style 2 only in
// its source image key.
constexpr StyleRow kOtherStyle{"icon_dot", "Dot", "MAMixer:mixer_insert_audio_custom", "Plugin_dot"};

// Style 1 maps to index 0 and style 7 to index 6. The range is tested before the cast, since a
// negative number would turn into a huge size_t.
const StyleRow &rowForStyle(qint64 style)
{
    if (style >= 1 && style <= qint64(kStyles.size()))
        return kStyles[size_t(style - 1)];
    return kOtherStyle;
}

// The order must match the members of PluginGroup::Colors and the pointer array in
// toPlistDictionary, because both are paired with these keys by position. Reordering one alone
// would store colours under the wrong keys.
const char *const kColorKeys[] = {"onColor",      "offColor",    "onTextColor", "offTextColor",
                                  "dimTextColor", "onIconColor", "offIconColor"};

QString textOrEmpty(const PlistValue &v)
{
    return v.isString() ? v.toString() : QString();
}

// A value that is not an array gives an empty set. Elements that are not strings are dropped one
// by one, and duplicates collapse.
QSet<QString> idSet(const PlistValue &v)
{
    QSet<QString> ids;
    if (!v.isArray())
        return ids;
    for (const PlistValue &e : v.toArray()) {
        if (e.isString())
            ids.insert(e.toString());
    }
    return ids;
}

PlistArray idList(const QSet<QString> &ids)
{
    // Sorted so that saving the same groups twice writes the same list.
    QStringList sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    PlistArray list;
    for (const QString &id : sorted)
        list.append(PlistValue(id));
    return list;
}

std::shared_ptr<PluginGroup> fromDictionary(const PlistDict &dict, bool archive)
{
    const PlistValue &styleValue = dict.value(QStringLiteral("style"));
    // Stays 0 if the value has the wrong type, which later selects kOtherStyle. The archive form
    // takes an integer only; the theme form also takes other numbers and booleans.
    qint64 style = 0;
    if (archive ? styleValue.isInteger() : (styleValue.isNumber() || styleValue.isBool()))
        style = styleValue.toInteger();
    const auto color = [&](int i) {
        return textOrEmpty(dict.value(QLatin1String(kColorKeys[i])));
    };
    const PluginGroup::Colors colors{color(0), color(1), color(2), color(3), color(4), color(5), color(6)};
    const PlistValue &id = dict.value(QStringLiteral("id"));
    // Text that is not a canonical UUID gives a group without identifier instead of a failure. The
    // empty "id" that toPlistDictionary writes for such a group therefore reads back as none.
    return PluginGroup::initWithId(id.isString() ? PluginGroup::uuidFromText(id.toString()) : std::nullopt,
                                   textOrEmpty(dict.value(QStringLiteral("name"))), colors, style,
                                   idSet(dict.value(QStringLiteral("pluginIDs"))));
}

} // namespace

PluginGroup::PluginGroup(std::optional<QUuid> groupId, const QString &name, const Colors &colors,
                         qint64 style, const QSet<QString> &pluginIDs)
    : m_groupId(groupId), m_name(name), m_onColor(colors.onColor), m_offColor(colors.offColor),
      m_onTextColor(colors.onTextColor), m_offTextColor(colors.offTextColor),
      m_dimTextColor(colors.dimTextColor), m_onIconColor(colors.onIconColor),
      m_offIconColor(colors.offIconColor), m_pluginIDs(pluginIDs), m_style(style)
{}

std::shared_ptr<PluginGroup> PluginGroup::initWithId(std::optional<QUuid> groupId, const QString &name,
                                                     const Colors &colors, qint64 style,
                                                     const QSet<QString> &pluginIDs)
{
    return std::make_shared<PluginGroup>(groupId, name, colors, style, pluginIDs);
}

QString PluginGroup::uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> PluginGroup::uuidFromText(const QString &text)
{
    static const QRegularExpression canonical(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    // The pattern is needed because QUuid::fromString also takes text in braces and reports bad
    // text as a null UUID, which would look like a real identifier here.
    if (!canonical.match(text).hasMatch())
        return std::nullopt;
    return QUuid::fromString(text);
}

PlistDict PluginGroup::toPlistDictionary() const
{
    // Same order as kColorKeys, so index 4 pairs m_dimTextColor with "dimTextColor".
    const QString *colors[7] = {&m_onColor,      &m_offColor,    &m_onTextColor, &m_offTextColor,
                                &m_dimTextColor, &m_onIconColor, &m_offIconColor};
    PlistDict dict;
    // A group without identifier still writes the key, so readers always find eleven keys.
    dict.insert(QStringLiteral("id"), PlistValue(m_groupId ? uuidText(*m_groupId) : QString()));
    dict.insert(QStringLiteral("name"), PlistValue(m_name));
    for (int i = 0; i < 7; ++i)
        dict.insert(QLatin1String(kColorKeys[i]), PlistValue(*colors[i]));
    dict.insert(QStringLiteral("pluginIDs"), PlistValue(idList(m_pluginIDs)));
    dict.insert(QStringLiteral("style"), PlistValue(m_style));
    return dict;
}

std::shared_ptr<PluginGroup> PluginGroup::fromPlistDictionary(const PlistDict &dict)
{
    return fromDictionary(dict, false);
}

PlistDict PluginGroup::encodeWithCoder() const
{
    return toPlistDictionary();
}

std::shared_ptr<PluginGroup> PluginGroup::initWithCoder(const PlistDict &archive)
{
    return fromDictionary(archive, true);
}

QString PluginGroup::iconNameForStyle(qint64 style)
{
    return QLatin1String(rowForStyle(style).icon);
}

QString PluginGroup::nameOfStyle(qint64 style)
{
    return QLatin1String(rowForStyle(style).label);
}

QString PluginGroup::colorButtonImageForStyle(qint64 style)
{
    return QLatin1String(rowForStyle(style).colorButtonImage);
}

QString PluginGroup::getSourceImageKey(int versionCode) const
{
    // Below k10_7_0 the style plays no part: one image serves every group, and its key has no
    // "MAMixer:" prefix.
    if (versionCode < hostversion::k10_7_0)
        return QStringLiteral("mixer_insert_audio");
    return QLatin1String(rowForStyle(m_style).sourceImageKey);
}

void PluginGroup::updateImageCollectionSourceColor(VTNodeData &node, const QString &color) const
{
    std::optional<PlistDict> collection = node.imageCollection();
    if (!collection)
        return;
    // The edits go into a copy, so the loop over the original's keys is not disturbed, and the
    // node receives the result in one call.
    PlistDict changed = *collection;
    for (const QString &imageName : collection->keys()) {
        // A substring match covers the plain key and every style suffix, such as "_dot_left" or
        // "_custom", whatever this group's own style is. The unprefixed key used below k10_7_0
        // does not match.
        if (imageName.contains(QLatin1String("MAMixer:mixer_insert_audio")))
            changed.insert(imageName, PlistValue(color));
    }
    node.setImageCollection(changed);
}
