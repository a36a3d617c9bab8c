#pragma once

#include <QString>

// The applied-theme state file: which theme was last applied to the host and whether it is the
// Default theme, for Tintora Helper and the in-host bundle, which read it in their own processes.
// The application is its only writer; the file is always replaced whole.
class ThemeState final
{
public:
    ThemeState() = delete;

    static QString fileURL();
    // Writes the file from the user default kLastSelectedTheme (a missing or non-text value means
    // "Default"). False when it could not be written; the old file then stays as it was.
    static bool publish();
};
