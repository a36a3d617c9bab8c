#pragma once

#include "hostkit/objects.h"

#include <QColor>

// Small host view classes of the releases before 10.8, for in-process tests of the older builds'
// class initialisation hook. Each class is registered at its first use in the process, never
// used before, so the hook meets it as the host's own classes meet it.
namespace olderbuildstest {

// The host's own colours of the clock views (background, glyph) and of the note pad.
inline const QColor kHostClockBackground(40, 50, 60);
inline const QColor kHostClockGlyph(70, 80, 90);
inline const QColor kHostNotePad(100, 110, 120);
// The host's own grid background.
inline const QColor kHostGrid(90, 90, 90);
// The colours the tests' theme gives the grid, the clocks and the note pad.
inline const QColor kThemeGrid(200, 20, 20);
inline const QColor kThemeClockBackground(20, 200, 20);
inline const QColor kThemeClockForeground(20, 20, 200);
inline const QColor kThemeNotePad(200, 200, 20);

// A new instance of the named class: "LiveLoopsRulerClockDisplayView", "LiveLoopsGridClockView",
// "LiveLoopsGridView", "NotePadBackgroundView" or "CLgDocwNotesListView".
hk::Obj makeView(const char *className);
// The number of times the host's own drawRect: of the notes list ran.
int hostNotesListDraws();

hk::Obj colour(const QColor &c, double alpha = 1.0);
QColor rgbOf(const hk::Obj &colour);
QString colourText(const QColor &c);

} // namespace olderbuildstest
