#pragma once

#include "common/hexstring.h"
#include "coreconstants.h"
#include "hostinstaller.h"
#include "nstreenodeutility.h"
#include "plugingroup.h"
#include "portingfixture.h"
#include "vtnodedata.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <functional>
#include <map>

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

inline void forEachLeaf(NSTreeNode *node, const std::function<void(VTNodeData &)> &f)
{
    for (const NSTreeNode::Ptr &child : node->childNodes()) {
        if (!child->representedObject())
            continue;
        if (child->representedObject()->isContainer())
            forEachLeaf(child.get(), f);
        else
            f(*child->representedObject());
    }
}

// The default tree with every plain colour turned (red, green, blue -> green, blue, red) and two
// plug-in groups: it reaches the value, catalogue, image and group steps.
inline QString writeFixtureTheme(const QString &name = QStringLiteral("Fixture.qorvt"))
{
    NSTreeNode::Ptr root = NSTreeNodeUtility::sharedInstance().defaultTree();
    forEachLeaf(root.get(), [](VTNodeData &d) {
        const PlistValue v = d.colorNameRef();
        if (!v.isString() || !v.toString().startsWith(QLatin1String("sRGBColor:")))
            return;
        if (const auto c = HexString::fromString(v.toString(), true))
            if (const auto turned = HexString::toStringValue(Color::srgb(c->g, c->b, c->r, c->a)))
                d.setColorNameRef(PlistValue(*turned));
    });
    if (NSTreeNode *groups = NSTreeNodeUtility::treeNodeForKeyPath(root.get(), "Asset Sets:PluginGroups")) {
        const PluginGroup::Colors colours{.onColor = "sRGBColor:{200,30,30,100}",
                                          .offColor = "sRGBColor:{30,30,200,100}",
                                          .onTextColor = "sRGBColor:{1,1,1,100}"};
        groups->representedObject()->setPluginGroups(PluginGroupList{
            PluginGroup::initWithId(QUuid::createUuid(), "One", colours, 0, {"0xA:0x1:0xM"}),
            PluginGroup::initWithId(QUuid::createUuid(), "Two", colours, 2, {"0xB:0x1:0xM"})});
    }
    const QString path = Utility::sharedInstance().getThemeFolderPath() + "/" + name;
    (void)NSTreeNodeUtility::sharedInstance().saveTheme(root.get(), path, false);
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

} // namespace applyfixture
