#pragma once

#include <QString>
#include <cstdint>

// A plug-in's identifier, the key of a stored plug-in group's members and of the bundle's group
// map: "0x%08X:0x%08X:0x%08X" of the three codes in argument order, each as eight upper-case
// hexadecimal digits whatever its top bit. Installed components are named (subtype, type,
// manufacturer); every other source must hand its codes in so that the same plug-in gives the
// same text.
QString pluginIDString(std::uint32_t first, std::uint32_t second, std::uint32_t third);
