#pragma once

#include "foundation/result.h"

#include <QString>
#include <optional>

// The records of the theme applied to the host: the user default kLastSelectedTheme, which Tintora
// Helper and the in-host bundle also read, and the applied-theme state file written from it, for
// Tintora Helper and the bundle in their own processes. The application is their only writer; the
// file is always replaced whole.
//
// A Colorize run notes that it is writing to the host before it writes anything, and the note goes
// in the same write as the record of its outcome, so a run that was ended part-way is found at the
// next start, when the host's files are put back to match a record of Default.
class ThemeState final
{
public:
    ThemeState() = delete;

    static QString fileURL();
    // Writes the file from the user default kLastSelectedTheme (a missing or non-text value means
    // "Default"). A failure, naming the file, when it could not be written; the old file then stays.
    static Result<void> publish();

    // Records `themeName` as the host's theme and ends the run's note, in one write, then publishes.
    static Result<void> record(const QString &themeName);

    // The note of a run writing `themeName` into the host of that version.
    static Result<void> beginApply(const QString &themeName, const QString &hostVersion);
    // Ends the note of a run that wrote nothing: the records stay as they are.
    static Result<void> endApply();
    struct InterruptedApply
    {
        QString themeName;
        QString hostVersion;
    };
    // The note a run left when it was ended before it could record its outcome.
    static std::optional<InterruptedApply> interruptedApply();
};
