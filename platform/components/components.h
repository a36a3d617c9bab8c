#pragma once

#include "foundation/plistvalue.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

// The registered audio plug-in components: bundles "*.component" in the user's and the system's
// component folders, each declaring its components in Contents/Info.plist (see README.md).
namespace components {

struct Description
{
    std::uint32_t type = 0;
    std::uint32_t subType = 0;
    std::uint32_t manufacturer = 0;

    bool operator==(const Description &) const = default;
};

struct Component
{
    Description description;
    // None when the entry's "name" is missing or not text: asking for the name fails.
    std::optional<QString> name;
    QString bundlePath;
};

// The folders searched, in order: the user's, then the system's.
QStringList searchFolders();

// A four-character code: text of exactly four characters, each at most U+00FF, taken as the code's
// bytes high first; or an integer from 0 to 2^32 - 1. None for anything else.
std::optional<std::uint32_t> codeFromValue(const PlistValue &value);

// The components of one bundle's Info.plist, in array order. Entries without three valid codes
// are no components; an unreadable Info.plist gives none.
std::vector<Component> componentsOfBundle(const QString &bundlePath);

// Every registered component: folders as listed, bundles by file name, entries in array order.
// Components are not merged: equal codes in two entries give two components.
std::vector<Component> findAll();

} // namespace components
