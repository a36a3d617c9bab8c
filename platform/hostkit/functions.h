#pragma once

// The platform's plain functions that in-host code calls, under their usual names.

#include "hostservices.h"
#include "objects.h"

enum NSSearchPathDirectory {
    NSLibraryDirectory = 5,
    NSCachesDirectory = 13,
    NSApplicationSupportDirectory = 14
};
enum NSSearchPathDomainMask { NSUserDomainMask = 1 };

// The user's folder of that kind (the XDG homes: data, cache; Library is the home's "Library").
// An array of one path, or an empty array for other domains and kinds.
HK_EXPORT rt::Ref<rt::Object> NSSearchPathForDirectoriesInDomains(int directory, int domainMask,
                                                                  bool expandTilde);
HK_EXPORT rt::Ref<rt::Object> NSHomeDirectory();
HK_EXPORT double CFAbsoluteTimeGetCurrent();

inline void NSLog(const QString &format, std::initializer_list<rt::Value> args = {})
{
    hk::nsLog(format, args);
}
