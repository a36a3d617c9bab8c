/*
 * Takes the last selected theme name from the user defaults, derives the two state entries from it
 * and writes them as an XML property list.
 */
#include "themestate.h"

#include "common/defaultskeys.h"
#include "common/exchangepaths.h"
#include "foundation/atomicfile.h"
#include "foundation/plistio.h"
#include "foundation/userdefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcThemeState, "tintora.editor.themestate")

QString ThemeState::fileURL()
{
    return exchange::themeStateFile();
}

bool ThemeState::publish()
{
    const PlistValue stored =
        UserDefaults::standard().object(QLatin1String(defaultskeys::kLastSelectedTheme));
    const QString name = stored.isString() ? stored.toString() : QStringLiteral("Default");
    // Both entries come from one name: a stored "Night" gives "Night" and false, a missing value
    // gives "Default" and true.
    const PlistDict state{{QStringLiteral("appliedTheme"), PlistValue(name)},
                          {QStringLiteral("isDefaultTheme"), PlistValue(name == QLatin1String("Default"))}};
    const QString path = fileURL();
    QDir().mkpath(QFileInfo(path).path());
    const QByteArray bytes = plist::serialize(PlistValue(state), plist::Format::Xml);
    // A serialized property list has content, so empty bytes mean failure; testing them first
    // keeps an empty file from replacing the old state.
    if (bytes.isEmpty() || !atomicfile::write(path, bytes)) {
        qCWarning(lcThemeState).noquote() << "Cannot write the applied-theme state file" << path;
        return false;
    }
    return true;
}
