#pragma once

// Small host classes of the tests' own for the browser, library, toolbar and Live Loops colouring:
// each host setter records what it was given, each host getter answers a colour of its own.

#include "common/color.h"
#include "hostkit/objects.h"

#include <QImage>
#include <QString>

namespace browsertest {

// The host's own colours, none of them a theme's.
inline const Color kHostLayer = Color::srgb(0.5, 0.5, 0.1);
inline const Color kHostArrow = Color::srgb(0.6, 0.2, 0.6);
inline const Color kHostStepSequencer = Color::srgb(0.25, 0.5, 0.75);
inline const Color kHostText = Color::srgb(0.7, 0.7, 0.2);
inline const Color kHostFirstRow = Color::srgb(0.9, 0.8, 0.7);
inline const Color kHostSecondRow = Color::srgb(0.6, 0.5, 0.4);
inline const Color kHostMenuArrows = Color::srgb(0.3, 0.6, 0.9);
inline const Color kHostControlsView = Color::srgb(0.2, 0.3, 0.4);

// What the host's Live Loops getter of that class answers: a colour of its own for each.
Color liveLoopsHostColorFor(const char *className, const char *getter);

// Registers the host classes, the bundle's categories and installs the rows under test, once.
void registerBrowserHost();
// Clears what the host classes were told to answer.
void resetHostRecords();

hk::Obj sRGB(int r, int g, int b, int alphaPercent = 100);
void expectNear(const Color &actual, const Color &expected);

qint64 themeVariantOf(rt::Id table);

struct PopUpRecord
{
    int quickHelpIDs = 0;
    hk::Obj quickHelpID;
    hk::Obj titleColor;
};
PopUpRecord popUpRecordOf(rt::Id button);
qint64 popUpCellStateOf(rt::Id cell);

// An image labelled for the test; the host's imageWithColor: answers a copy labelled "<label>
// tinted" that remembers its tint (none included).
hk::Obj plainImage(const char *label);
QString imageLabel(rt::Id image);
hk::Obj tintOf(rt::Id image);

// The search button cell's host answers an immutable string when set.
void setLabelAnswersImmutable(bool immutable);

hk::Obj textAttributesOf(rt::Id cell);
hk::Obj plainAttributesOf(rt::Id cell);
hk::Obj boldAttributesOf(rt::Id cell);

// Whether MAKitColor answers "Dark.menuArrows".
void setKitColorAnswers(bool answers);
hk::Obj libraryHeaderOf(rt::Id controller);
hk::Obj libraryPopUpOf(rt::Id controller);
int libraryUpdatesOf(rt::Id controller);

void setControlsViewType(rt::Id view, qint64 type);
int controlsViewDrawsOf(rt::Id view);

// The view drawn alone into a bitmap; row 0 at the top.
QImage renderView(rt::Id view);
Color pixelColor(const QImage &image, int x, int y);

} // namespace browsertest
