#include "effectlayerguard.h"

#include "hostkit/hostservices.h"
#include "hostkit/objects.h"
#include "versionswitched.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace helperbuilds {

namespace {

using rt::operator""_sel;

constexpr int kMaxKnownClasses = 8;

// Main thread only: the guard runs in drawing, and the table is written only there.
rt::Imp g_originalDrawRect = nullptr;
std::array<const rt::Class *, kMaxKnownClasses> g_knownClasses{};
std::int32_t g_knownClassCount = 0;

void drawAsTheHost(rt::Id view, rt::Sel selector, rt::Rect dirty)
{
    rt::callImp(g_originalDrawRect, view, selector, dirty);
}

void guardedDrawRect(rt::Id view, rt::Sel selector, rt::Rect dirty)
{
    const hk::Obj layer = rt::send<hk::Obj>(view, rt::sel("effectLayer"));
    if (!layer)
        return;
    // The layer's kind is its class, read through the runtime rather than from raw memory.
    const rt::Class *kind = rt::classOf(layer.get());
    if (!kind)
        return;
    const auto known = g_knownClasses.begin() + g_knownClassCount;
    if (std::find(g_knownClasses.begin(), known, kind) != known) {
        drawAsTheHost(view, selector, dirty);
        return;
    }
    if (!(hk::pressedMouseButtons() & 1))
        return;
    if (g_knownClassCount < kMaxKnownClasses)
        g_knownClasses[std::size_t(g_knownClassCount++)] = kind;
    drawAsTheHost(view, selector, dirty);
}

} // namespace

void installEffectLayerGuard()
{
    if (!hostIsAtLeast(QStringLiteral("12.3")))
        return;
    rt::Class *cls = rt::lookUpClass("EffectLayerView");
    if (!cls)
        return;
    static rt::OnceToken token;
    rt::once(token, [cls] {
        // Only the class's own drawRect:, never one it inherits.
        for (rt::Method *method : cls->copyMethodList()) {
            if (method->selector() == "drawRect:"_sel) {
                g_originalDrawRect = method->setImplementation(rt::imp<&guardedDrawRect>);
                break;
            }
        }
    });
}

int knownEffectLayerClassCount()
{
    return g_knownClassCount;
}

} // namespace helperbuilds
