/*
 * Cleans up after a Colorize run that ended part-way and builds the message for the user. It reads
 * the interrupted run's record, restores the host's files when they still belong to the same
 * version, records Default and reports how both steps went.
 */
#include "interruptedrun.h"

#include "colorizethemehelper.h"
#include "themestate.h"
#include "utility.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcInterruptedRun, "tintora.editor.colorize")
}

namespace interruptedrun {

std::optional<QString> repair()
{
    const std::optional<ThemeState::InterruptedApply> run = ThemeState::interruptedApply();
    if (!run)
        return std::nullopt;
    qCWarning(lcInterruptedRun) << "a Colorize run of" << run->themeName << "was ended part-way";
    Result<void> restored;
    // A host of another version installed since holds its own files, and has no backup yet.
    const QString version = Utility::sharedInstance().getLogicProVersionStr();
    // A run noted for 12.0.1 is not restored onto a 12.0.2 host; a run without a noted version is.
    if (run->hostVersion.isEmpty() || run->hostVersion == version)
        restored = ColorizeThemeHelper::sharedInstance().restoreDefault();
    // Recorded even when the restore failed; the message then reports each result separately.
    const Result<void> recorded = ThemeState::record(QStringLiteral("Default"));

    QString text = QStringLiteral("Tintora was ended while it applied the theme \"%1\" to Logic Pro. ")
                       .arg(run->themeName);
    // The + binds tighter than ?:, so the error is added to the failure text only.
    text += restored ? QStringLiteral("Logic Pro's own look was put back, and Default is now its theme.")
                     : QStringLiteral("Logic Pro could not be put back whole; it may still show parts of the "
                                      "theme. Restore Logic Pro's original resources to put back its own "
                                      "files.\n\n") +
                           restored.error();
    if (!recorded)
        text += QStringLiteral("\n\nDefault could not be recorded as its theme: ") + recorded.error();
    return text;
}

} // namespace interruptedrun
