#pragma once

#include <QColor>

// The editor's interface colours, each made once from its hex text (clear when the text gives no
// colour). The prompt's background and the tab strip's background have the same text but are
// separate colours.
namespace editorcolors {

QColor themePopupArrowBackground(); // "#131933"
QColor namePromptBackground();      // "#242D55"
QColor namePromptBezel();           // "#6A76A8"
QColor tabStripBackground();        // "#242D55"
QColor tabItemText();               // "#DDDDDD": separators and titles of the preview's tabs
QColor tabItemSelection();          // "#AABCFF"
QColor treeSearchFieldBackground(); // "#1C233F"

// A colour from hex text as the editor reads it: the clear colour when the text gives none.
QColor fromHexText(const char *hex);

} // namespace editorcolors
