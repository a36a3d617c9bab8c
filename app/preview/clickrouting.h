#pragma once

#include "foundation/plistvalue.h"
#include "varcolorinfo.h"

#include <QString>
#include <QStringList>
#include <vector>

class NSTreeNode;

// What a click on a preview page element opens, worked out from the page's click body and the open
// theme's tree, before anything is shown.
namespace clickrouting {

inline const QString kSelectedVarKey = QStringLiteral("KDPopover selected var");
inline const QString kArrangeUseTrackColorKey =
    QStringLiteral("AudioPlugin.useTrackColorAsArrangeStripBackground");
inline const QString kMixerUseTrackColorKey = QStringLiteral("AudioPlugin.useTrackColorAsStripBackground");

struct Route
{
    enum class Kind { Nothing, Slider, Grid, Color };
    Kind kind = Kind::Nothing;

    // Slider: the title, the opacity key and its current value.
    QString title;
    QString opacityKey;
    qint64 value = 0;

    // Colour: the entries in the order shown, and the variable to select first.
    std::vector<VarColorInfo> entries;
    QString selectedVarID;
};

// The colours no popover entry may edit: the first twenty cells of palette row 1 and the grid.
const QStringList &readOnlyColors();

// The opacity key and the colour key path of an Arrange track header or Mixer channel strip
// background, by the ending of its name.
QString opacityKeyFor(const QString &elementName, bool arrange);
QString colorKeyFor(const QString &elementName, bool arrange);

// Orders the entries by title as Unicode texts (NFC, code points, case-sensitive), equal titles
// keeping their order, then moves the first "Select Image" entry to the front.
void sortEntries(std::vector<VarColorInfo> &entries);

// The route of a click body (keys in the page's order). A routing index outside `keyPaths` opens
// nothing; an entry whose index lies outside it is left out.
Route routeClick(const PlistDict &body, const NSTreeNode *root, const QStringList &keyPaths);

} // namespace clickrouting
