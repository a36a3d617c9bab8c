#pragma once

#include "common/hexstring.h"
#include "coreconstants.h"
#include "hostinstaller.h"
#include "nstreenodeutility.h"
#include "plugingroup.h"
#include "testsupport/portingfixture.h"
#include "testsupport/turnedtheme.h"
#include "vtnodedata.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

// A generated host with its backup taken and the fixture theme in the user's theme folder.
namespace applyfixture {

// Installs a generated host of that version (once per folder) and starts with it as start-up does.
inline Utility &startGeneratedHost(const QString &version, const QString &folderName = {})
{
    const QString apps = standardpaths::applications() + "/" + (folderName.isEmpty() ? version : folderName);
    if (!QFileInfo::exists(apps))
        (void)hostinstaller::install(version, apps);
    Utility &u = recordHost(apps + "/" + hostinstaller::defaultBundleName(version));
    (void)u.CreateBackup();
    NSTreeNodeUtility::sharedInstance().setDictFromBackup(u.GetBackupAssetDictionary().value_or(PlistDict()));
    return u;
}

using turnedtheme::forEachLeaf;

// Runs an apply with no editor window (so it completes before it returns) and answers what it
// did; the completion must come exactly once.
inline ApplyOutcome apply(const QString &themeFileName)
{
    int completions = 0;
    ApplyOutcome outcome{Failure(QStringLiteral("no completion")), false};
    ColorizeThemeHelper::sharedInstance().ApplyTheme(themeFileName, [&](ApplyOutcome done) {
        ++completions;
        outcome = std::move(done);
    });
    EXPECT_EQ(completions, 1) << themeFileName.toStdString();
    return outcome;
}

// The turned-colour theme (turnedtheme.h) in the user's theme folder.
inline QString writeFixtureTheme(const QString &name = QStringLiteral("Fixture.qorvt"))
{
    QString path;
    (void)turnedtheme::write(name, &path);
    return path;
}

// Every file an apply may write: the host bundle, the bundle's settings and the host's preferences.
inline QStringList writtenFolders()
{
    Utility &u = Utility::sharedInstance();
    return {u.logicProApplicationPath(),
            QFileInfo(u.logicFrameworkAssetPlistPaths().value(core::kPluginHelper)).absolutePath(),
            standardpaths::preferences()};
}

inline std::map<QString, QByteArray> snapshot()
{
    std::map<QString, QByteArray> files;
    for (const QString &folder : writtenFolders()) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            files[f.fileName()] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("unreadable");
        }
    }
    return files;
}

// The files added, removed or changed from one snapshot to the next, by path.
inline std::vector<std::string> changedFiles(const std::map<QString, QByteArray> &before,
                                             const std::map<QString, QByteArray> &after)
{
    std::vector<std::string> changed;
    for (const auto &[path, bytes] : before) {
        const auto now = after.find(path);
        if (now == after.end() || now->second != bytes)
            changed.push_back(path.toStdString());
    }
    for (const auto &[path, bytes] : after)
        if (!before.count(path))
            changed.push_back(path.toStdString());
    std::sort(changed.begin(), changed.end());
    return changed;
}

} // namespace applyfixture
