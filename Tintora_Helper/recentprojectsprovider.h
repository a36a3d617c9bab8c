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
    // In the list's order, without duplicates; empty on every failure. Only local files named by an
    // absolute path are kept (localDocumentPath).
    static QList<QUrl> recentProjectURLs(int maxCount);

    // The path of a document the host may be handed: a local file named by an absolute path. None
    // for anything else: a relative path ("file:--inject.logicx") or another scheme would reach the
    // host's arguments as an option, or as an empty argument.
    static std::optional<QString> localDocumentPath(const QUrl &url);
};
