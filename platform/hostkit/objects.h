#pragma once

// C++ helpers for the value classes of the host process (NSString, NSNumber, NSValue, NSNull,
// NSArray, NSDictionary, NSData, blocks). Everything they make is an ordinary runtime object that
// any code can message; the helpers only save the sends in code written in C++.

#include "foundation/plistvalue.h"
#include "hostkitexport.h"
#include "runtime/runtime.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <initializer_list>
#include <vector>

namespace hk {

using Obj = rt::Ref<rt::Object>;

// Makes sure every platform class is registered (they are at load; this is for static callers).
HK_EXPORT void ensureRegistered();

// NSString
HK_EXPORT Obj str(const QString &text);
HK_EXPORT Obj str(const char *utf8);
HK_EXPORT bool isString(rt::Id object);
// The text of a string object; empty for nil and for objects that are no string.
HK_EXPORT QString qstr(rt::Id object);
// printf-style formatting with %@ (the object's description), the integer, real and character
// conversions, flags, width, precision and "n$" positions. localized uses the system locale's
// decimal separator.
HK_EXPORT QString formatString(const QString &format, rt::Args args, bool localized = false);
// The description an object gives itself ("(null)" for nil).
HK_EXPORT QString describe(rt::Id object);
// Writes a line to the host's log (the platform's NSLog), formatted as formatString.
HK_EXPORT void nsLog(const QString &format, std::initializer_list<rt::Value> args = {});

// NSNumber (a kind of NSValue) and NSValue
HK_EXPORT Obj number(bool value);
HK_EXPORT Obj number(int value);
HK_EXPORT Obj number(qint64 value);
HK_EXPORT Obj number(double value);
HK_EXPORT Obj valueWithPoint(rt::Point point);
HK_EXPORT Obj valueWithSize(rt::Size size);
HK_EXPORT Obj valueWithRect(rt::Rect rect);
HK_EXPORT Obj valueWithRange(rt::Range range);
HK_EXPORT Obj null(); // the NSNull singleton

// NSArray / NSMutableArray
HK_EXPORT Obj array(const std::vector<Obj> &items = {});
HK_EXPORT Obj mutableArray(const std::vector<Obj> &items = {});
// The elements of an array; empty for anything else.
HK_EXPORT std::vector<Obj> items(rt::Id array);

// NSDictionary / NSMutableDictionary (keys are copied by value: strings, numbers, ...)
HK_EXPORT Obj dictionary(const std::vector<std::pair<Obj, Obj>> &entries = {});
HK_EXPORT Obj mutableDictionary(const std::vector<std::pair<Obj, Obj>> &entries = {});
// The object under a string key, or null.
HK_EXPORT Obj objectForKey(rt::Id dictionary, const QString &key);

// Property-list values as objects and back (dictionaries keep their key order, booleans stay
// booleans: a boolean number answers NO to nothing but boolValue).
HK_EXPORT Obj fromPlist(const PlistValue &value, bool mutableContainers = false);
HK_EXPORT PlistValue toPlist(rt::Id object);

// NSData / NSMutableData
HK_EXPORT Obj data(const QByteArray &bytes);
HK_EXPORT Obj mutableData(const QByteArray &bytes);
HK_EXPORT QByteArray bytes(rt::Id data);

// Blocks: an object that wraps a function. The arguments are what the caller passes.
using BlockFunction = std::function<rt::Value(rt::Args)>;
HK_EXPORT Obj block(BlockFunction function);
// Runs a block object; nil runs nothing.
HK_EXPORT rt::Value callBlock(rt::Id block, rt::Args args = {});

// Out-parameters of object type (NSError **) travel as a pointer Value to one of these.
using ObjectOut = Obj;

} // namespace hk
