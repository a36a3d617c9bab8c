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

namespace {

const QString kLastSelectedTheme = QLatin1String(defaultskeys::kLastSelectedTheme);
const QString kColorizeInProgress = QStringLiteral("kColorizeInProgress");
const QString kTheme = QStringLiteral("theme");
const QString kHostVersion = QStringLiteral("hostVersion");

} // namespace

QString ThemeState::fileURL()
{
    return exchange::themeStateFile();
}

Result<void> ThemeState::publish()
{
    const PlistValue stored = UserDefaults::standard().object(kLastSelectedTheme);
    const QString name = stored.isString() ? stored.toString() : QStringLiteral("Default");
    const PlistDict state{{QStringLiteral("appliedTheme"), PlistValue(name)},
                          {QStringLiteral("isDefaultTheme"), PlistValue(name == QLatin1String("Default"))}};
    const QString path = fileURL();
    QDir().mkpath(QFileInfo(path).path());
    const QByteArray bytes = plist::serialize(PlistValue(state), plist::Format::Xml);
    Result<void> written = bytes.isEmpty()
                               ? Result<void>(Failure(QStringLiteral("Cannot write “%1”.").arg(path)))
                               : atomicfile::write(path, bytes);
    if (!written)
        qCWarning(lcThemeState).noquote() << "Cannot write the applied-theme state file" << path;
    return written;
}

Result<void> ThemeState::record(const QString &themeName)
{
    const Result<void> stored = UserDefaults::standard().setObjects(
        {{kLastSelectedTheme, PlistValue(themeName)}, {kColorizeInProgress, PlistValue()}});
    if (!stored) {
        qCWarning(lcThemeState).noquote() << "Cannot record the applied theme" << themeName;
        return stored;
    }
    return publish();
}

Result<void> ThemeState::beginApply(const QString &themeName, const QString &hostVersion)
{
    return UserDefaults::standard().setObject(
        kColorizeInProgress,
        PlistValue(PlistDict{{kTheme, PlistValue(themeName)}, {kHostVersion, PlistValue(hostVersion)}}));
}

Result<void> ThemeState::endApply()
{
    return UserDefaults::standard().remove(kColorizeInProgress);
}

std::optional<ThemeState::InterruptedApply> ThemeState::interruptedApply()
{
    const PlistValue note = UserDefaults::standard().object(kColorizeInProgress);
    if (note.isNull())
        return std::nullopt;
    // A note that does not read still says a run was ended part-way.
    const PlistDict fields = note.isDict() ? note.toDict() : PlistDict();
    return InterruptedApply{fields.value(kTheme).toString(), fields.value(kHostVersion).toString()};
}
