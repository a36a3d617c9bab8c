#pragma once

#include <QString>
#include <functional>
#include <optional>

// The default application of host projects: a shared-mime-info type for the projects' content
// type, the helper's desktop entry declaring it, and the user's choice in mimeapps.list.
namespace documenthandler {

inline constexpr char kProjectContentType[] = "com.apple.logicx.project";
inline constexpr char kProjectMimeType[] = "application/x-logicx-project";

// The MIME type standing for a content type: the projects' own, or a MIME name as it is.
QString mimeTypeFor(const QString &contentType);

// The type the system gives the extension "logicx"; none when it gives none or only the generic
// "application/octet-stream".
std::optional<QString> extensionType();
void setExtensionTypeLookupForTesting(std::function<std::optional<QString>()> lookup); // empty restores

// Writes the type's package and the helper's desktop entry under $XDG_DATA_HOME when missing or
// different, then refreshes the MIME database. False when a file could not be written.
bool ensureInstalled(const QString &identifier, const QString &executable);

// The default handler's desktop id ("<id>.desktop") for a MIME type, as mimeapps.list files in the
// XDG order give it; none when none names one.
std::optional<QString> defaultHandler(const QString &mimeType);
// Sets the user's default in $XDG_CONFIG_HOME/mimeapps.list, rewritten atomically with every other
// line kept. True when the handler is then in effect.
bool setDefaultHandler(const QString &mimeType, const QString &identifier);

} // namespace documenthandler
