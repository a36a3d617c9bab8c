#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <optional>
#include <sys/types.h>

// Starting an application with a library inserted into it. The library goes in through LD_PRELOAD,
// which takes a list separated by spaces and colons: a path holding either would name other files.
namespace workspace {

inline constexpr char kLibraryInsertionVariable[] = "LD_PRELOAD";

// Whether LD_PRELOAD can carry this path as one entry: absolute, without a space or a colon.
bool isInsertableLibraryPath(const QString &path);

// This process's environment without LD_PRELOAD, plus LD_PRELOAD=<library> when one is given. An
// empty library gives the environment without any inserted library.
QProcessEnvironment environmentWithInsertedLibrary(const QString &library = {});

// Starts the application of a bundle folder detached from this process with exactly this
// environment. The new process's pid, or none when the bundle has no executable or it could not start.
std::optional<pid_t> openApplicationWithEnvironment(const QString &bundlePath,
                                                    const QProcessEnvironment &environment);

} // namespace workspace
