/*
 * Builds the editor's fixed colours from hex text: each named function parses its text on the
 * first call, keeps the result in its own static and returns copies from then on. fromHexText does
 * the conversion and can also be called alone.
 */
#include "editorcolors.h"

#include "common/hexstring.h"

namespace editorcolors {

QColor fromHexText(const char *hex)
{
    const std::optional<Color> parsed = HexString::colorWithHexString(QString::fromLatin1(hex));
    if (!parsed)
        return QColor(Qt::transparent);
    // A colour that has no sRGB conversion keeps its own components, which are then taken as sRGB.
    const Color srgb = parsed->toSRGB().value_or(*parsed);
    return QColor::fromRgbF(float(srgb.r), float(srgb.g), float(srgb.b), float(srgb.a));
}

// Each expansion has its own static, so functions with equal text stay independent. C++
// initialises it once even when threads race.
#define TINTORA_EDITOR_COLOR(function, hex)                                                                  \
    QColor function()                                                                                        \
    {                                                                                                        \
        static const QColor color = fromHexText(hex);                                                        \
        return color;                                                                                        \
    }

TINTORA_EDITOR_COLOR(themePopupArrowBackground, "#131933")
TINTORA_EDITOR_COLOR(namePromptBackground, "#242D55")
TINTORA_EDITOR_COLOR(namePromptBezel, "#6A76A8")
TINTORA_EDITOR_COLOR(tabStripBackground, "#242D55")
TINTORA_EDITOR_COLOR(tabItemText, "#DDDDDD")
TINTORA_EDITOR_COLOR(tabItemSelection, "#AABCFF")
TINTORA_EDITOR_COLOR(treeSearchFieldBackground, "#1C233F")

#undef TINTORA_EDITOR_COLOR

} // namespace editorcolors
