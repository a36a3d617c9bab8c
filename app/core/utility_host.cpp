// Finding the host, its version code, and seeding two defaults from the host's preferences.
#include "common/defaultskeys.h"
#include "common/exchangepaths.h"
#include "common/hostversion.h"
#include "coreconstants.h"
#include "corelogging.h"
#include "foundation/bundle.h"
#include "foundation/plistio.h"
#include "foundation/standardpaths.h"
#include "foundation/userdefaults.h"
#include "modal/modalui.h"
#include "utility.h"
#include "workspace/urlopener.h"

#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace {

const QString kLogicProPathKey = QStringLiteral("LogicProPath");
const QString kCreatorStudioIdentifier = QStringLiteral("com.apple.mobilelogic");
const char kHostStorePage[] = "https://apps.apple.com/app/logic-pro/id634148309";

// The platform's "is executable" test on a bundle folder: it exists and can be entered. One question
// answers both.
bool isUsable(const QString &path)
{
    return ::access(QFile::encodeName(path).constData(), X_OK) == 0;
}

} // namespace

int Utility::getLogicProversion()
{
    // Asked by every image task of an apply: once worked out, it is read without the lock.
    if (const int code = m_logicProversion; code != 0)
        return code;
    std::lock_guard lock(m_mutex);
    if (m_logicProVersionStr.isEmpty())
        return 0;
    m_logicProversion = hostversion::codeForVersion(m_logicProVersionStr);
    return m_logicProversion;
}

void Utility::recordHost(const QString &version, const QString &identifier)
{
    m_logicProVersionStr = version;
    m_logicProversion = 0;
    m_logicProBundleIdentifier = identifier;
}

bool Utility::isSupportedLogicProVersion(const QString &bundlePath)
{
    const std::optional<Bundle> bundle = Bundle::fromPath(bundlePath);
    if (!bundle || bundle->identifier() != QLatin1String(hostversion::kHostBundleIdentifier))
        return false;
    const QString version = bundle->shortVersion();
    // The version names backup folders: anything but digits and dots is not a host we support.
    if (!hostversion::isWellFormedShortVersion(version))
        return false;
    std::lock_guard lock(m_mutex);
    if (m_hostSettled)
        return hostversion::codeForVersion(version) >= hostversion::kOldestSupportedCode;
    recordHost(version, bundle->identifier());
    return getLogicProversion() >= hostversion::kOldestSupportedCode;
}

std::optional<QString> Utility::getLogicProPath()
{
    UserDefaults &defaults = UserDefaults::standard();
    const QString applications = standardpaths::applications();
    const QString first = applications + QLatin1String("/Logic Pro.app");
    const QString second = applications + QLatin1String("/Logic Pro X.app");

    std::optional<QString> chosen;
    bool tryPanel = false;
    const QString saved = defaults.string(kLogicProPathKey);
    if (!saved.isEmpty() && isUsable(saved)) {
        // A saved host that is no longer supported goes straight to the panel.
        if (isSupportedLogicProVersion(saved))
            chosen = saved;
        else
            tryPanel = true;
    } else if (isUsable(first)) {
        if (isSupportedLogicProVersion(first))
            chosen = first;
        else
            tryPanel = true;
    } else if (isUsable(second) && isSupportedLogicProVersion(second)) {
        chosen = second;
    } else {
        tryPanel = true;
    }
    if (tryPanel)
        chosen = browsePath();
    if (!chosen)
        return std::nullopt;

    // The host is usable this session even when the choice cannot be remembered.
    if (!defaults.setObject(kLogicProPathKey, PlistValue(*chosen)))
        qCWarning(lcCore) << "cannot remember the host's path in" << defaults.filePath();
    seedDefaultsFromHost();
    return chosen;
}

std::optional<QString> Utility::browsePath()
{
    modal::OpenPanelRequest request;
    request.message = QStringLiteral("Please select your Logic Pro application");
    request.directory = standardpaths::applications();
    request.canChooseFiles = true;
    request.canChooseDirectories = false;
    request.shouldEnable = [this](const QString &path) {
        return panelShouldEnableURL(path);
    };
    request.validate = [this](const QString &path) {
        return panelValidateURL(path);
    };
    {
        std::lock_guard lock(m_mutex);
        ++m_hostPanelsShown;
    }
    const std::optional<QString> path = modal::runOpenPanel(request);
    if (!path)
        return std::nullopt;
    isSupportedLogicProVersion(*path); // records the chosen bundle; its answer is not used
    return path;
}

bool Utility::panelShouldEnableURL(const QString &path)
{
    const QFileInfo fi(path);
    if (!fi.isDir())
        return false;
    if (fi.suffix().isEmpty())
        return true; // an ordinary folder, to walk into
    if (isSupportedLogicProVersion(path))
        return true;
    // Enabled so that choosing it explains why it cannot be used.
    const std::optional<Bundle> bundle = Bundle::fromPath(path);
    return bundle && bundle->identifier() == kCreatorStudioIdentifier;
}

bool Utility::panelValidateURL(const QString &path)
{
    const std::optional<Bundle> bundle = Bundle::fromPath(path);
    if (!bundle || bundle->identifier() != kCreatorStudioIdentifier)
        return true;
    const int answer = showAlert(
        QStringLiteral("Unsupported Selection"), QStringLiteral("View in App Store"), QStringLiteral("Close"),
        QStringLiteral(
            "You’re currently using the Logic Pro Creator Studio version. Tintora only works with the "
            "perpetual license of Logic Pro, which has also been updated to version 12. You can update "
            "or install the perpetual version directly from the App Store"));
    if (answer == modal::kFirstButton)
        workspace::openURL(QLatin1String(kHostStorePage));
    return false;
}

void Utility::seedDefaultsFromHost()
{
    UserDefaults &defaults = UserDefaults::standard();
    const PlistValue lastTheme = defaults.object(QLatin1String(defaultskeys::kLastSelectedTheme));
    const bool absent = !lastTheme.isString();
    const bool isDefault = lastTheme.toString() == QLatin1String("Default");

    const bool seedPianoRoll =
        absent || isDefault || !defaults.hasStoredValue(QStringLiteral("PianoRollColor"));
    const bool seedGrid =
        absent || isDefault || !defaults.hasStoredValue(QLatin1String(defaultskeys::kTrackGridSettings));
    // Nearly every start has both stored already: the host's preferences are read only when needed.
    if (!seedPianoRoll && !seedGrid)
        return;
    const QString identifier = getLogicProBundleIdentifier();
    const PlistDict host =
        plist::readDictionaryFile(standardpaths::preferencesFile(identifier)).value_or(PlistDict());

    if (seedPianoRoll) {
        const PlistValue hostValue = host.value(QStringLiteral("PianoRollColor"));
        if (!defaults.setObject(QStringLiteral("PianoRollColor"),
                                hostValue.isNull() ? PlistValue(1) : hostValue))
            qCWarning(lcCore) << "cannot store the piano roll colour in" << defaults.filePath();
    }
    if (seedGrid) {
        PlistDict grid;
        for (const auto &[key, fallback] : core::trackGridSettingFallbacks())
            grid.insert(key, host.contains(key) ? host.value(key) : fallback);
        if (!defaults.setObject(QLatin1String(defaultskeys::kTrackGridSettings), PlistValue(grid)))
            qCWarning(lcCore) << "cannot store the track grid settings in" << defaults.filePath();
    }
}
