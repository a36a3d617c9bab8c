#pragma once

#include "runtime/runtime.h"

// The bundle's Utility class: the two method-replacement primitives, as class methods of the
// runtime class "Utility" and as plain functions for the bundle's own code.
namespace bundle {

// Makes sending `original` to instances of `cls` run `replacing`'s code, and sending `replacing`
// run the code `original` had. A method that `cls` only inherits is added to `cls` itself, so the
// superclass and its other subclasses keep their own code. Answers false, changing nothing, when
// either method is missing.
bool swizzleInstanceMethod(rt::Class *cls, rt::Sel original, rt::Sel replacing);
// The same for the class methods of the metaclass `meta`.
bool swizzleClassMethod(rt::Class *meta, rt::Sel original, rt::Sel replacing);

// Registers the runtime class "Utility" (idempotent).
void registerUtilityClass();

} // namespace bundle
