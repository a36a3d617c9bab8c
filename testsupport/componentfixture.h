/*
 * Tests build each entry dictionary first, then hand the collected array over to be written as a
 * bundle on disk, getting its path back. Fields arrive as property list values rather than
 * strings, so a test can store other kinds.
 */
#pragma once

#include "foundation/plistio.h"

#include <QDir>
#include <QString>
#include <gtest/gtest.h>

// Writes component bundles for tests: <folder>/<bundle>.component/Contents/Info.plist holding the
// given "AudioComponents" entries.
namespace componentfixture {

inline PlistDict entry(const PlistValue &type, const PlistValue &subtype, const PlistValue &manufacturer,
                       const PlistValue &name)
{
    PlistDict d;
    d.insert(QStringLiteral("type"), type);
    d.insert(QStringLiteral("subtype"), subtype);
    d.insert(QStringLiteral("manufacturer"), manufacturer);
    // A null name leaves the key out altogether; the other three are stored as given.
    if (!name.isNull())
        d.insert(QStringLiteral("name"), name);
    return d;
}

inline QString writeBundle(const QString &folder, const QString &bundle, const PlistArray &entries)
{
    const QString path = folder + u'/' + bundle + QLatin1String(".component");
    QDir().mkpath(path + QLatin1String("/Contents"));
    PlistDict info;
    info.insert(QStringLiteral("CFBundleName"), bundle);
    info.insert(QStringLiteral("AudioComponents"), entries);
    // A failed write marks the test failed but doesn't stop it: the path is still returned.
    EXPECT_TRUE(plist::writeFile(path + QLatin1String("/Contents/Info.plist"), info));
    return path;
}

} // namespace componentfixture
