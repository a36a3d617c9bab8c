#pragma once

// C++ helpers for views and windows: the pixels of a window (what the stand-in host writes to
// PNG), drawn through message sends so replaced methods take effect.

#include "hostkitexport.h"
#include "objects.h"

#include <QImage>

namespace hk {

// The window's backing store; drawn first when it never was. Send display or displayIfNeeded to
// the window for what changed since.
HK_EXPORT QImage windowImage(rt::Id window);
// [NSApplication sharedApplication]
HK_EXPORT Obj sharedApplication();

} // namespace hk
