#pragma once

#include "runtime/runtime.h"

#include <QStringList>
#include <climits>
#include <span>

// The host's classes as one table: each row a class of the host (its name, superclass, methods and
// instance variables) with the host version codes that have it. A host registers the rows of its
// version at launch, superclasses first, before any plug-in is loaded.
struct HostClassRow
{
    const char *name;
    const char *superclass;
    std::span<const rt::MethodDefinition> (*instanceMethods)() = nullptr;
    std::span<const rt::MethodDefinition> (*classMethods)() = nullptr;
    std::span<const rt::IvarDefinition> (*ivars)() = nullptr;
    int fromCode = 0;
    int toCode = INT_MAX;
};

// The host's own methods on platform classes, added as categories.
struct HostCategoryRow
{
    const char *className;
    const char *categoryName;
    std::span<const rt::MethodDefinition> (*instanceMethods)() = nullptr;
    int fromCode = 0;
    int toCode = INT_MAX;
    std::span<const rt::MethodDefinition> (*classMethods)() = nullptr;
};

std::span<const HostClassRow> hostClassTable();
std::span<const HostCategoryRow> hostCategoryTable();
// The names of the classes a host of that version code has, in the table's order.
QStringList hostClassNames(int versionCode);
// Registers them (but those named in without) and the host's categories; answers the names of rows
// that could not be registered (none normally).
QStringList registerHostClasses(int versionCode, const QStringList &without = {});
