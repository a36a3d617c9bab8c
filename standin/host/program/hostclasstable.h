#pragma once

#include "runtime/runtime.h"

#include <QStringList>
#include <span>

// The host's classes as one table: each row a class of the host (its name, superclass, methods and
// instance variables) with the host releases that have it, by short version: from since (null:
// the oldest) up to below before (null: every later one). A class whose methods differ between
// releases has one row per form, with ranges that do not overlap. A host registers the rows of its
// version at launch, superclasses first, before any plug-in is loaded.
struct HostClassRow
{
    const char *name;
    const char *superclass;
    std::span<const rt::MethodDefinition> (*instanceMethods)() = nullptr;
    std::span<const rt::MethodDefinition> (*classMethods)() = nullptr;
    std::span<const rt::IvarDefinition> (*ivars)() = nullptr;
    const char *since = nullptr;
    const char *before = nullptr;
};

// The host's own methods on platform classes, and the methods some releases add to one of its
// classes, added as categories (same release range as a class row).
struct HostCategoryRow
{
    const char *className;
    const char *categoryName;
    std::span<const rt::MethodDefinition> (*instanceMethods)() = nullptr;
    const char *since = nullptr;
    const char *before = nullptr;
    std::span<const rt::MethodDefinition> (*classMethods)() = nullptr;
};

std::span<const HostClassRow> hostClassTable();
std::span<const HostCategoryRow> hostCategoryTable();
// Whether the host of that short version has the row.
bool hostHasRow(const HostClassRow &row, const QString &shortVersion);
bool hostHasRow(const HostCategoryRow &row, const QString &shortVersion);
// The names of the classes the host of that short version has, in the table's order.
QStringList hostClassNames(const QString &shortVersion);
// Registers them (but those named in without) and that host's categories; answers the names of
// rows that could not be registered (none normally).
QStringList registerHostClasses(const QString &shortVersion, const QStringList &without = {});
