#pragma once

#include "common/color.h"
#include "foundation/plistvalue.h"
#include "foundation/result.h"

#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace keypath {
struct Rules;
}

// Colours collected for the host's asset catalogues: key path ("Asset_Car...") -> colour.
using AssetCarColorCollection = QHash<QString, Color>;

// The application's shared object for the host it works on: where the host is, its version and
// version code, the path tables of the host's resource places, the application's own folders,
// and the modal alert every part of the application uses.
class Utility final
{
public:
    static Utility &sharedInstance();

    // Start-up: finds the host and, when found, builds the path tables and the node colours.
    // True when a host was found. Afterwards the recorded host no longer changes.
    bool initialize();

    // ---- host location and version code ----
    QString logicProApplicationPath() const;
    void setLogicProApplicationPath(const QString &path);
    QString getLogicProVersionStr() const;
    QString getLogicProBundleIdentifier() const;
    int getLogicProversion();

    bool isSupportedLogicProVersion(const QString &bundlePath);
    std::optional<QString> getLogicProPath();
    std::optional<QString> browsePath();
    bool panelShouldEnableURL(const QString &path);
    bool panelValidateURL(const QString &path);

    int showAlert(const QString &title, const QString &firstButtonTitle, const QString &secondButtonTitle,
                  const QString &informativeText);
    // Tells the user that an export chosen in a save panel was not written, so that a failure is
    // not taken for a finished export.
    void showExportFailure(const QString &path);
    // Tells the user that an action failed: the title says what was not done, the text why (the
    // reason a Result carries).
    void showFailure(const QString &title, const QString &reason);

    // ---- path tables and application folders ----
    void initializeFrameworkInfo();
    void initDefaultImageNodeColors();
    static bool isFrameworkValidForLPVersion(int index, int versionCode);

    QString getThemeFolderPath() const;
    QString getCustomThemeBackupFolderPath() const;
    QString getStoreThemeFolderPath() const;
    QString getPluginHelperPath();
    std::optional<QString> getMixerHelperDylibPath();
    QString getPreferencePath() const;

    // The path tables (one entry per host resource place, by index) and the node colours. They are
    // built whole and replaced whole, so a snapshot never changes under its reader; the getters
    // below return copies taken from one snapshot each.
    struct Tables
    {
        QStringList logicProFrameworkPaths;
        QStringList logicProFrameworkImagesPaths;
        QStringList logicFrameworkAssetPlistPaths;
        QStringList backupResourceFolderPaths;
        QStringList backupImagesFolderPaths;
        QStringList backupAssetPlistPaths;
        QStringList frameworkNamePrefixes;
        std::optional<PlistDict> defaultImageNodeColors;
    };
    std::shared_ptr<const Tables> tables() const;

    QStringList logicProFrameworkPaths() const { return tables()->logicProFrameworkPaths; }
    QStringList logicProFrameworkImagesPaths() const { return tables()->logicProFrameworkImagesPaths; }
    QStringList logicFrameworkAssetPlistPaths() const { return tables()->logicFrameworkAssetPlistPaths; }
    QStringList backupResourceFolderPaths() const { return tables()->backupResourceFolderPaths; }
    QStringList backupImagesFolderPaths() const { return tables()->backupImagesFolderPaths; }
    QStringList backupAssetPlistPaths() const { return tables()->backupAssetPlistPaths; }
    QStringList frameworkNamePrefixes() const { return tables()->frameworkNamePrefixes; }
    std::optional<PlistDict> defaultImageNodeColors() const { return tables()->defaultImageNodeColors; }
    const QStringList &customImagesCollection() const { return m_customImagesCollection; }

    // ---- installation of the bundle, the loader and the helper application ----
    void verifyAudioPlugin();
    void verifyHelperApp();
    // Together, whether verifyAudioPlugin would find nothing to do: no copy to remove, nothing to
    // install, the helper running. They remove only what killed installs left and show nothing; safe
    // on any thread.
    bool bundleAndLoaderInPlace();
    bool helperInPlace();
    // The pause after installing the bundle (2 s, or $TINTORA_INSTALL_PAUSE_MS; -1 goes back to
    // those) and how long a running helper may take to quit before it is ended by force (2 s);
    // tests shorten both.
    static void setInstallPausesForTesting(int pauseMilliseconds, int helperQuitMilliseconds);

    // ---- permission checks and repair ----
    bool CheckPermission();
    // The start-up check and repair; may end the application. Always true.
    bool CheckAndFixPermission();
    // The folders the repair gives back to the user: the plug-in folder, then the live resource
    // folders of the places present.
    QStringList getLogicResourceFolder();
    // The repair: a constant script, and its arguments (the owner, then the folders).
    struct ShellCommand
    {
        QString script;
        QStringList arguments;
    };
    std::optional<ShellCommand> getCommnadForFixPermission();
    bool runShellCommandToFixPermission();
    bool FixPermission();
    // Runs a constant script with its arguments as $1...; failures only through the out-arguments.
    bool runShellScript(const QString &script, const QStringList &arguments, QString *output,
                        QString *errorDescription, int *errorCode, bool asAdmin, bool openTerminal);
    bool resetAllSystemPermission();
    bool isFullDiskAccessEnabled();
    bool isAppManagementEnabled();
    bool isAccessibiltyEnabled();
    void ShowAppManagementSystemPref();
    void ShowFullDiskAccessSystemPref();
    void ShowAccessibilitySystemPref();

    // ---- the host's combined asset dictionary ----
    std::optional<PlistDict> GetAssetDictionary();
    std::optional<PlistDict> GetBackupAssetDictionary();
    void fixColorNamedEnteriesInDict(PlistDict &dict);
    // Writes every part's asset list (the bundle's settings first); a failure names each file
    // that could not be written. `settingsWritten`, when given, is called once the bundle's settings
    // are written and before any other list is, so a caller may then start changing the host's
    // backed-up files elsewhere.
    // What writing the lists needs from the host that an apply may learn beforehand, on other
    // threads while it builds the theme, so the settings are written sooner.
    struct ListsBeforehand
    {
        std::optional<PlistArray> settingsVersions{}; // as settingsVersions() answered, when asked
        bool swept = false;                           // removeInterruptedWrites() has run
    };
    Result<void> UpdateAssetDictionary(const PlistDict &dict,
                                       const std::function<void()> &settingsWritten = {});
    Result<void> UpdateAssetDictionary(const PlistDict &dict, const std::function<void()> &settingsWritten,
                                       const ListsBeforehand &beforehand);
    // The host versions the bundle's settings list now ("supportedVersions"; none when they list none).
    PlistArray settingsVersions() const;
    std::optional<PlistValue> objectAtKeyPath(const QString &keyPath, const PlistDict &dict);
    // The same under part names and a version code the caller took once for many look-ups.
    static std::optional<PlistValue> objectAtKeyPath(const QString &keyPath, const PlistDict &dict,
                                                     const keypath::Rules &rules);
    int logicProFrameworkType(const QString &keyPath) const;
    std::optional<QString> defaultColorForNode(const QString &nodeName) const;

    // ---- backup and restore of the host's resources ----
    // A failure, logged and naming each part, when anything could not be backed up; what was taken
    // is whole either way. Nothing is taken from a host that carries a theme: a part without a
    // backup, or a backup that lacks files, then stays so and is reported.
    Result<void> CreateBackup();
    // Whether the host carries a theme Tintora applied: every apply lists the host version in the
    // bundle's settings before it changes a backed-up file, and only a whole restore unlists it.
    bool hostCarriesTheme();
    // Before an apply: a failure, saying what the user can do, while any part's backup is missing
    // or incomplete (after a failed start-up backup, the backup is tried once more first).
    Result<void> checkBackup();
    // A failure naming each part or file that could not be put back; a part without a backup is
    // one. A backup entry that is not whole is never copied over a live file. The host version is
    // taken out of the bundle's settings only when every part was put back.
    Result<void> RestoreLogicState();
    // Removes the temporary files and folders a killed backup, apply or restore left behind.
    void removeInterruptedWrites();
    std::optional<QString> GetBackupImagePathForName(const QString &imageName);
    std::optional<QString> GetResourceImagePathForName(const QString &imageName);
    std::optional<QString> GetImageResourcePath(const QString &imageName);
    // The same, asking `exists` whether a file is there (a caller may know without the file system).
    std::optional<QString> GetImageResourcePath(const QString &imageName,
                                                const std::function<bool(const QString &)> &exists);
    // A failure naming each of Tintora's images that could not be removed from the host.
    Result<void> removeCustomImages();

    // ---- the host's files against a verified manifest ----
    // 64 lower-case hexadecimal digits; none when the file cannot be read.
    std::optional<QString> sha256OfFileAtPath(const QString &path) const;
    // The keys ("<backup folder name>/<path>") whose host file is missing or differs, in the map's
    // order. Keys without "/", of an unknown folder, or whose path is absolute or holds ".." are skipped.
    QStringList mismatchesAgainstManifest(const QHash<QString, QString> &files) const;
    bool isCustomImage(const QString &imageName) const;

    // ---- asset catalogues and the colour test ----
    // Each catalogue is put back from the backup, then patched; a failure names every catalogue
    // that could not be.
    Result<void> UpdateAssetCar(const AssetCarColorCollection &collection);
    Result<void> restoreAssetCarFile(int index);
    static Color uiColorWithRed(double red, double green, double blue, double alpha);
    bool isValidColorString(const PlistValue &value, const PlistDict &dict);
    static bool isNumberTypeBool(const PlistValue &value);

    // ---- colour swatches ----
    // A swatch of `size`: the colour over white inside a white border; empty (transparent) without
    // a colour.
    static QImage imageForColor(const std::optional<Color> &color, const QSize &imageSize);

    // Tests only: how long a folder must have been left alone before a backup check's record may vouch
    // for it (5 s).
    static void setBackupRecordMarginForTesting(std::chrono::nanoseconds margin);
    // Where the last backup check of this host version that found everything in place left its record.
    QString backupCheckRecordPath();

    // Tests only: forget the recorded host and the tables, as a new process would start.
    void resetForTesting();
    // Tests only: the recorded host stays, as after start-up, without start-up's checks.
    void settleHostForTesting();

private:
    Utility();
    Utility(const Utility &) = delete;
    Utility &operator=(const Utility &) = delete;

    void seedDefaultsFromHost();
    // Where the bundle and the loader go, with what killed installs left beside them removed.
    struct InstallTargets
    {
        QString bundle;
        std::optional<QString> loader;
    };
    InstallTargets sweptInstallTargets();
    // CheckAndFixPermission after its first check failed: the repair, then the user's choice.
    bool repairPermission();
    // The node colour table for a host version code, read without touching this object.
    static std::optional<PlistDict> readDefaultImageNodeColors(int code);
    // The shipped table hosts from 10.7 on start from, read without knowing the host; none when it
    // cannot be read. The table for a code, given that shipped table as read.
    static std::optional<PlistDict> readShippedNodeColors();
    static std::optional<PlistDict> nodeColorsFor(int code, std::optional<PlistDict> shipped);
    int hostPanelsShown() const;
    void setDefaultImageNodeColors(std::optional<PlistDict> nodeColors);
    std::optional<PlistDict> readAssetDictionary(const Tables &t, const QStringList &files);
    void setTables(Tables next);
    std::optional<QString> imagePathForName(const QString &imageName, const Tables &t,
                                            const QStringList Tables::*folders);
    bool isValidColorString(const PlistValue &value, const PlistDict &dict, int depth);
    void recordHost(const QString &version, const QString &identifier);
    // What the user can do about a backup that is not complete.
    QString backupAdvice();

    mutable std::recursive_mutex m_mutex;
    QString m_logicProApplicationPath;
    QString m_logicProVersionStr;
    QString m_logicProBundleIdentifier;
    // 0 until worked out from m_logicProVersionStr; read without the lock once it is.
    std::atomic<int> m_logicProversion = 0;
    bool m_hostSettled = false; // set once start-up recorded the host
    int m_hostPanelsShown = 0;  // how often the user was asked for the host
    // Why the last backup was not complete; none when it was, or none was taken yet.
    std::optional<QString> m_backupFailure;

    // Swapped whole under m_mutex and m_tablesMutex; read under m_tablesMutex alone, so the
    // apply's image tasks, which ask for paths hundreds of times, never wait for whoever holds
    // m_mutex over a sweep or a backup of the host's folders.
    mutable std::mutex m_tablesMutex;
    std::shared_ptr<const Tables> m_tables;
    const QStringList m_customImagesCollection;
};
