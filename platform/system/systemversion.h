#pragma once

#include <QString>

// The platform release the application branches on (10.15, 13, 14). A setting here: a value set
// in code, else $TINTORA_SYSTEM_VERSION, else 15.0.
namespace systeminfo {

QString systemVersion();
// True when the system release is `version` or newer, compared part by part.
bool isAtLeast(const QString &version);
// Empty restores the environment's value or the default.
void setSystemVersion(const QString &version);

} // namespace systeminfo
