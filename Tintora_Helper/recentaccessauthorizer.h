#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

// The user's grant of access to the host's recent-documents folder: a security-scoped bookmark
// kept under "RecentListBookmark" in the application's preferences file. Main thread only.
class RecentAccessAuthorizer final
{
public:
    RecentAccessAuthorizer() = delete;

    static QString prefsPlistPath();
    static QString bookmarkKey();
    static QString targetDirectoryURL();

    // False (and why) when no bookmark can be made of the folder; the file is then left alone.
    static bool saveBookmark(const QString &folder, QString *error = nullptr);
    static std::optional<QString> resolveBookmark();
    // Runs the body on the granted folder (inside its access), or on the target folder without a
    // grant. None when the body fails.
    static std::optional<bool>
    withAccess(const std::function<std::optional<bool>(const QString &folder)> &body);
    // Begins the grant panel and returns; the choice is stored when it closes.
    static void requestAccessViaOpenPanel(QWidget *from);
};
