#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

// Reads the host's recent-documents list (a keyed archive) into project URLs, afresh at each call.
// Its diagnostics go to standard output, each line beginning "RecentProjectsProvider: ".
class RecentProjectsProvider final
{
public:
    RecentProjectsProvider() = delete;

    static std::optional<QString> preferredSFLURL();
    // In the list's order, without duplicates; empty on every failure.
    static QList<QUrl> recentProjectURLs(int maxCount);
};
