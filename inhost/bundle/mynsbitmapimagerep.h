#pragma once

#include "runtime/runtime.h"

// MyNSBitmapImageRep: a bitmap that asks its base class for its colour space name once and keeps
// the answer.
namespace bundle {

// Registers the class (idempotent); answers it.
rt::Class *registerMyNSBitmapImageRep();

} // namespace bundle
