#pragma once

// From host 12.3 on the host's EffectLayerView draws only when its effect layer is of a kind
// already seen: a kind not seen yet is drawn only while the left mouse button is held, and
// remembered then (up to eight kinds).
namespace helperbuilds {

// Replaces EffectLayerView's own drawRect: with the guard, once per process, when the host is
// 12.3 or newer and has the class; a class without a drawRect: of its own is left alone. Part of
// MAView's installation at the entry, so it is behind the selected-theme gate.
void installEffectLayerGuard();

// How many effect-layer classes the guard knows (0 to 8).
int knownEffectLayerClassCount();

} // namespace helperbuilds
