#pragma once

#include <QString>
#include <QStringList>

// Running a shell script, with or without administrator rights, or in a terminal window. The
// script is always a constant text; whatever varies (paths, user names) travels in `arguments` as
// $1, $2, ... ("$0" is "tintora"), so no data can change what the script does.
namespace shell {

// The error code of a dismissed or refused administrator prompt, and its description.
constexpr int kUserCanceled = -128;
inline constexpr char kAdminPasswordRequired[] = "The administrator password is required to do this.";

struct Options
{
    bool asAdmin = false;    // through pkexec unless this process already runs as root
    bool inTerminal = false; // in a new terminal window; the administrator flag is then ignored
};

struct Result
{
    bool ok = false;
    QString output;           // standard output
    QString errorDescription; // standard error, or why the script did not run; empty on success
    int errorCode = 0;        // the exit status, kUserCanceled for a dismissed prompt; 0 on success
};

// Runs `/bin/sh -c <script> tintora <arguments...>` and waits for it (a terminal window is only
// started: success means it opened).
Result run(const QString &script, const QStringList &arguments = {}, const Options &options = {});

// The program that raises rights: $TINTORA_PKEXEC, else "pkexec"; tests set a stand-in.
QString pkexecProgram();
void setPkexecProgram(const QString &program); // empty restores the default
// The terminal program: $TINTORA_TERMINAL, else "x-terminal-emulator" (run with "-e").
QString terminalProgram();
void setTerminalProgram(const QString &program);
// Whether rights must be raised; by default when this process is not root. Tests may force it.
bool needsElevation();
void setNeedsElevationForTesting(int forced); // 1 yes, 0 no, -1 back to the real answer

} // namespace shell
