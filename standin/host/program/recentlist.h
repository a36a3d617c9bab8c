#pragma once

#include <QString>

// The host's recent-documents list, as the system keeps it for the host: a keyed archive whose
// "items" hold one bookmark each, most recent first. The host notes each project it opens.
namespace recentlist {

inline constexpr int kMaxItems = 50;

// Puts the project at the front (once); false when the list could not be written.
bool noteOpened(const QString &path);

} // namespace recentlist
