#pragma once

#include <QString>
#include <functional>

// Opening a web address or file with the user's default application (xdg-open). Tests replace
// the opener to record what would have been opened.
namespace workspace {

bool openURL(const QString &url);
void setURLOpenerForTesting(std::function<bool(const QString &)> opener); // empty restores xdg-open

} // namespace workspace
