#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>

class AppDelegate;

// A start-up check of a build, run by CI and by anyone trying one: "Tintora --check-previews" starts
// as usual and, once the editor window shows, loads the Arrange and Mixer previews, waits until each
// has painted, prints one line per page and quits with status 0, or 1 when a page stayed blank.
// "--check-previews=FOLDER" also saves what each page showed there. Alerts are answered with their
// first button (no person is there to answer them); they are logged.
namespace previewcheck {

inline constexpr char kArgument[] = "--check-previews";

// The check's request among the program's arguments: the folder for the pictures (empty for none),
// or nothing when the check was not asked for.
std::optional<QString> requested(const QStringList &arguments);

// Starts the check; the application quits when it ends. The delegate outlives it.
void start(AppDelegate &delegate, const QString &pictureFolder);

// A page counts as painted when more than 2 % of its pixels differ from the colour most of it has
// (an empty or failed view is one colour) and it shows at least 16 colours.
bool looksPainted(const QImage &image);

} // namespace previewcheck
