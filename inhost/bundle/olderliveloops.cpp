// The Live Loops grid's divider drawing of hosts before 10.8 (MANodeGridViewDrawingUtility).

#include "hostkit/coregraphics.h"
#include "hostkit/objects.h"
#include "themeutility.h"

namespace bundle {

namespace {

using rt::operator""_sel;

// The theme's excess background colour fills the divider; without it the host draws its own.
void customFillDividerBackground(rt::Id self, rt::Sel, rt::Rect rect, rt::Id context)
{
    const hk::Obj colour = ThemeUtility::shared().colorForKey(QStringLiteral("LiveLoopsRTExcessBGColor"));
    if (!colour) {
        // After the swap the replacing selector runs the host's own drawing.
        rt::send(self, "customFillDividerBackgroundOfRect:inContext:"_sel, rect, context);
        return;
    }
    CGContextSetFillColorWithColor(context, rt::send<hk::Obj>(colour, "CGColor"_sel));
    CGContextFillRect(context, rect);
}

} // namespace

void registerOlderLiveLoopsThemeSupport()
{
    static rt::OnceToken token;
    rt::once(token, [] {
        static const rt::MethodDefinition methods[] = {
            rt::def<&customFillDividerBackground>("customFillDividerBackgroundOfRect:inContext:")};
        rt::addCategory({"MANodeGridViewDrawingUtility", "ThemeSupport", methods});
    });
}

} // namespace bundle
