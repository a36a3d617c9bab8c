#pragma once

#include "common/color.h"
#include "foundation/plistvalue.h"

#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <optional>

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
    // False, logged, when a host file could not be written.
    [[nodiscard]] bool UpdateAssetDictionary(const PlistDict &dict);
    std::optional<PlistValue> objectAtKeyPath(const QString &keyPath, const PlistDict &dict);
    int logicProFrameworkType(const QString &keyPath) const;
    std::optional<QString> defaultColorForNode(const QString &nodeName) const;

    // ---- backup and restore of the host's resources ----
    // False, logged, when anything could not be backed up; what was taken is whole either way.
    [[nodiscard]] bool CreateBackup();
    // False, logged, when anything could not be put back; a backup entry that is not whole is
    // never copied over a live file.
    [[nodiscard]] bool RestoreLogicState();
    // Removes the temporary files and folders a killed backup, apply or restore left behind.
    void removeInterruptedWrites();
    std::optional<QString> GetBackupImagePathForName(const QString &imageName);
    std::optional<QString> GetResourceImagePathForName(const QString &imageName);
    std::optional<QString> GetImageResourcePath(const QString &imageName);
    void removeCustomImages();

    // ---- the host's files against a verified manifest ----
    // 64 lower-case hexadecimal digits; none when the file cannot be read.
    std::optional<QString> sha256OfFileAtPath(const QString &path) const;
    // The keys ("<backup folder name>/<path>") whose host file is missing or differs, in the map's
    // order. Keys without "/", of an unknown folder, or whose path is absolute or holds ".." are skipped.
    QStringList mismatchesAgainstManifest(const QHash<QString, QString> &files) const;
    bool isCustomImage(const QString &imageName) const;

    // ---- asset catalogues and the colour test ----
    void UpdateAssetCar(const AssetCarColorCollection &collection);
    void restoreAssetCarFile(int index);
    static Color uiColorWithRed(double red, double green, double blue, double alpha);
    bool isValidColorString(const PlistValue &value, const PlistDict &dict);
    static bool isNumberTypeBool(const PlistValue &value);

    // ---- colour swatches ----
    // A swatch of `size`: the colour over white inside a white border; empty (transparent) without
    // a colour.
    static QImage imageForColor(const std::optional<Color> &color, const QSize &imageSize);

    // Tests only: forget the recorded host and the tables, as a new process would start.
    void resetForTesting();
    // Tests only: the recorded host stays, as after start-up, without start-up's checks.
    void settleHostForTesting();

private:
    Utility();
    Utility(const Utility &) = delete;
    Utility &operator=(const Utility &) = delete;

    void seedDefaultsFromHost();
    std::optional<PlistDict> readAssetDictionary(const QStringList &files);
    std::optional<QString> imagePathForName(const QString &imageName, const QStringList &folders);
    bool isValidColorString(const PlistValue &value, const PlistDict &dict, int depth);
    void recordHost(const QString &version, const QString &identifier);

    mutable std::recursive_mutex m_mutex;
    QString m_logicProApplicationPath;
    QString m_logicProVersionStr;
    QString m_logicProBundleIdentifier;
    int m_logicProversion = 0;
    bool m_hostSettled = false; // set once start-up recorded the host

    std::shared_ptr<const Tables> m_tables;
    QStringList m_customImagesCollection;
};
