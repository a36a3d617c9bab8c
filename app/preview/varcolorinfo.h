#pragma once

#include "common/color.h"

#include <QString>

// One entry of the colour popover: a tab title, a plain half and a shared half (each a CSS variable
// name, key path, colour and image symbol) and the shared-style flag.
struct VarColorInfo
{
    QString title;
    QString varID;
    QString keyPath;
    Color color = Color::srgb(1, 1, 1);
    QString symbol;
    bool useSharedStyle = false;
    QString sharedKeyPath;
    Color sharedColor = Color::srgb(1, 1, 1);
    QString sharedSymbol;
    QString sharedVarID;

    bool operator==(const VarColorInfo &) const = default;
};
