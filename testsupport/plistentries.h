#pragma once

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>

namespace testsupport {

// Writes an XML property list whose top dictionary holds `xmlEntries` (key and value elements as
// text), replacing any file there whole, as the helper application does, so a host watching the
// file never reads it half-written. False when it cannot be written.
[[nodiscard]] inline bool writePlistEntries(const QString &path, const QString &xmlEntries)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<plist version=\"1.0\"><dict>%1</dict></plist>\n")
                   .arg(xmlEntries)
                   .toUtf8());
    return file.commit();
}

} // namespace testsupport
