/*
 * Finds icons and texts by name in two constant tables. An icon is painted from its row on the
 * first request and then served from a cache, while a text is built from its row at each call.
 * Painting a QPixmap needs a running GUI application, so image must not be called during static
 * initialisation, and its cache has no lock, so calls belong on the GUI thread.
 */
#include "editorresources.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace editorresources {
namespace {

// The images are drawn: a rounded plate of one colour with a short mark, at the size the toolbar
// shows them.
struct ImageEntry
{
    const char *name;
    int width;
    int height;
    const char *fill;
    const char *ink;
    const char *mark;
};

// Names are matched exactly, with case and spaces, so tidying one such as "un selected" here alone
// would make its lookup fail. Were a name listed twice, the first row would win. Marks are decoded
// as UTF-8, and an empty mark leaves a bare plate.
constexpr ImageEntry kImages[] = {
    {"Colorize butt eyedrop + text", 120, 28, "#3B4A8C", "#DDDDDD", "Colorize"},
    {"Colorize butt eyedrop + text hover", 120, 28, "#5467B8", "#FFFFFF", "Colorize"},
    {"ThemeSelected", 16, 16, "#2FB36A", "#FFFFFF", "\u2713"},
    {"ThemeUnselected", 16, 16, "#4A4F66", "#9AA0B8", ""},
    {"virtual display mode tool selected", 24, 24, "#AABCFF", "#131933", "\u25A3"},
    {"virtual display mode tool un selected", 24, 24, "#242D55", "#9AA0B8", "\u25A3"},
    {"list display mode tool selected", 24, 24, "#AABCFF", "#131933", "\u2630"},
    {"list display mode tool un selected", 24, 24, "#242D55", "#9AA0B8", "\u2630"},
    {"use_track_color_on", 24, 24, "#AABCFF", "#131933", "AM"},
    {"use_track_color_arrange_on", 24, 24, "#AABCFF", "#131933", "A"},
    {"use_track_color_mixer_on", 24, 24, "#AABCFF", "#131933", "M"},
    {"use_track_color_off", 24, 24, "#242D55", "#9AA0B8", "-"},
    {"menuCreateTheme", 16, 16, "#3B4A8C", "#FFFFFF", "+"},
    {"SelectedThemeIcon", 16, 16, "#2FB36A", "#FFFFFF", "\u25CF"},
};

struct StringEntry
{
    const char *key;
    const char *text;
};

constexpr StringEntry kStrings[] = {
    {"chooseTheme", "Choose a theme"},
    {"tooltipNewTheme", "New theme"},
    {"tooltipDuplicateTheme", "Duplicate the theme"},
    {"tooltipRenameTheme", "Rename the theme"},
    {"tooltipDeleteTheme", "Delete the theme"},
    {"tooltipImportTheme", "Import a theme"},
    {"tooltipExportTheme", "Export the theme"},
    {"tooltipRevertToOriginalTheme", "Revert the theme to its original colours"},
    {"tooltipAddToFavorite", "Add the theme to the favourites"},
    {"tooltipExploreCustomUserTheme", "Explore more themes in the store"},
    {"tooltipVirtualDisplay", "Show the window preview"},
    {"tooltipTreeView", "Show the theme as a tree"},
    {"tooltipUseTrackColor", "Use the track colours as backgrounds"},
    {"nameVirtualDisplay", "Window preview"},
    {"nameTreeView", "Theme tree"},
    {"nameUseTrackColor", "Use track colours"},
    {"nameAddToFavorite", "Favourite"},
    {"nameColorize", "Colorize"},
    {"namePermissionIssue", "Permissions"},
    {"tooltipApplyDefault", "Apply the default colour"},
    {"tooltipTextSearchMode", "Search the nodes by name"},
    {"tooltipColorSearchMode", "Search the nodes by colour (hexadecimal)"},
};

const ImageEntry *findImage(const QString &name)
{
    for (const ImageEntry &entry : kImages) {
        if (name == QLatin1String(entry.name))
            return &entry;
    }
    return nullptr;
}

QIcon draw(const ImageEntry &entry)
{
    QPixmap pixmap(entry.width, entry.height);
    // A new pixmap has undefined contents; clearing it keeps the corners outside the rounded plate
    // transparent.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Without a pen the plate gets no outline. Text is drawn with the pen, so the ink colour is
    // set only after the plate.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(QLatin1String(entry.fill)));
    painter.drawRoundedRect(pixmap.rect(), 4, 4);
    painter.setPen(QColor(QLatin1String(entry.ink)));
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QString::fromUtf8(entry.mark));
    // Ends the painting before the icon takes the pixmap, so no painter is still active on it.
    painter.end();
    return QIcon(pixmap);
}

} // namespace

QIcon image(const QString &name)
{
    // Drawn once per name: the same icon (and cache key) every time.
    static QHash<QString, QIcon> cache;
    const auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    const ImageEntry *entry = findImage(name);
    if (!entry)
        return {};
    // The returned icon is a copy that shares the cached one's data and cache key. Unknown names
    // are not stored and search the table again on each call.
    return *cache.insert(name, draw(*entry));
}

bool hasImage(const QString &name)
{
    return findImage(name) != nullptr;
}

QString localizedString(const QString &key)
{
    for (const StringEntry &entry : kStrings) {
        if (key == QLatin1String(entry.key))
            return QString::fromUtf8(entry.text);
    }
    return key;
}

} // namespace editorresources
