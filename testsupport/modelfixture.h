#pragma once

// Small theme trees and theme files for the model's tests.
#include "crypto/crypto.h"
#include "foundation/json.h"
#include "nstreenodeutility.h"
#include "testsupport/portingfixture.h"
#include "vtnodedata.h"

#include <QFile>

namespace modeltest {

inline PlistArray strings(const QStringList &list)
{
    PlistArray a;
    for (const QString &s : list)
        a.append(PlistValue(s));
    return a;
}

// A node dictionary of a leaf in the long form of the default tree.
inline PlistDict leaf(const QString &keyPath, const PlistValue &value = {}, const QString &name = {})
{
    PlistDict d{{"name", PlistValue(name.isEmpty() ? keyPath.section(QLatin1Char('.'), -1) : name)},
                {"displayName", PlistValue(name.isEmpty() ? keyPath : name)},
                {"keyPaths", PlistValue(strings({keyPath}))}};
    if (!value.isNull())
        d.insert("colorNameRef", value);
    return d;
}

inline PlistDict group(const QString &name, const std::vector<PlistDict> &children)
{
    PlistArray list;
    for (const PlistDict &c : children)
        list.append(PlistValue(c));
    return PlistDict{
        {"name", PlistValue(name)}, {"displayName", PlistValue(name)}, {"children", PlistValue(list)}};
}

// Writes the default tree resource into the scratch bundle's resources.
inline void writeDefaultTree(const QString &resources, const PlistDict &root)
{
    writePlist(resources + QStringLiteral("/data.bin"), root);
}

inline QByteArray gzipJson(const PlistDict &dict)
{
    return crypto::gzipCompress(json::serialize(PlistValue(dict))).value_or(QByteArray());
}

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

// A theme file: the root's children as leaves of key path -> value, with a version.
inline PlistDict themeDict(const std::vector<std::pair<QString, PlistValue>> &values,
                           const PlistValue &version)
{
    std::vector<PlistDict> leaves;
    for (const auto &[k, v] : values)
        leaves.push_back(PlistDict{{"keyPaths", PlistValue(strings({k}))}, {"colorNameRef", v}});
    PlistDict d = group(QStringLiteral("root"), leaves);
    d.remove("name");
    d.remove("displayName");
    if (!version.isNull())
        d.insert("Version", version);
    return d;
}

inline void writeTheme(const QString &path, const PlistDict &dict)
{
    writeBytes(path, gzipJson(dict));
}

inline PlistValue valueAt(const NSTreeNode::Ptr &root, const QString &keyPath)
{
    return NSTreeNodeUtility::valueForKeyPath(keyPath, root.get());
}

inline QString srgb(int r, int g, int b, int a)
{
    return QStringLiteral("sRGBColor:{%1,%2,%3,%4}").arg(r).arg(g).arg(b).arg(a);
}

} // namespace modeltest
