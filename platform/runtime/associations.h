#pragma once

#include "object.h"
#include "runtimeexport.h"

namespace rt {

// Retained values are held strongly (the two retained policies behave the same here: every
// access is under a lock); an assigned value is held as a plain pointer and must outlive the
// association. All of an object's associations are dropped when it is freed.
enum class AssociationPolicy { Assign, RetainNonatomic, Retain };

// Keys are compared by address: a selector's key() or the address of a static variable.
// Setting nil removes the association.
RT_EXPORT void setAssociatedObject(Id object, const void *key, Id value, AssociationPolicy policy);
RT_EXPORT Ref<Object> associatedObject(Id object, const void *key);
RT_EXPORT void removeAssociatedObjects(Id object);

} // namespace rt
