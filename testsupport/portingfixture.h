#pragma once

#include "colorizethemehelper.h"
#include "colorlistutility.h"
#include "foundation/plistio.h"
#include "foundation/standardpaths.h"
#include "nstreenodeutility.h"
#include "testsupport/hostfixture.h"
#include "testsupport/testisolation.h"
#include "utility.h"

#include <QDir>
#include <gtest/gtest.h>

// Every case starts as a new process would: no host recorded, recolouring tables loaded again
// when first asked for, no theme colours counted and no host default colours.
inline const int kModelReset = testsupport::addTestReset([] {
    Utility::sharedInstance().resetForTesting();
    ColorizeThemeHelper::resetSharedInstanceForTesting();
    ColorListUtility::sharedInstance().deleteColorListForTheme();
    NSTreeNodeUtility::sharedInstance().setDictFromBackup(PlistDict());
});

// The host bundle at `path` recorded and set up as start-up does (recorded even when unsupported).
inline Utility &recordHost(const QString &path)
{
    Utility &u = Utility::sharedInstance();
    u.resetForTesting();
    u.isSupportedLogicProVersion(path);
    u.setLogicProApplicationPath(path);
    u.initializeFrameworkInfo();
    u.initDefaultImageNodeColors();
    return u;
}

// A minimal host of the given version, recorded as start-up does.
inline Utility &startWithHost(const QString &version)
{
    QDir().mkpath(standardpaths::applications());
    return recordHost(testsupport::makeHostBundle(standardpaths::applications(), version));
}

inline void writePlist(const QString &path, const PlistDict &dict)
{
    EXPECT_TRUE(plist::writeFile(path, PlistValue(dict)));
}

inline PlistDict readPlist(const QString &path)
{
    return plist::readDictionaryFile(path).value_or(PlistDict());
}

// Points the process at a bundle of its own, so a test can give the application resources of its
// choosing without touching the shared build. Call first thing in a test.
inline QString useScratchBundle()
{
    const QString app = QDir::tempPath() + QStringLiteral("/Scratch/Tintora.app");
    QDir().mkpath(app + QStringLiteral("/Contents/Resources/PluginHelper"));
    writePlist(app + QStringLiteral("/Contents/Info.plist"),
               PlistDict{{"CFBundleIdentifier", PlistValue("com.veltrosa.Tintora")},
                         {"CFBundleShortVersionString", PlistValue("1.0.0")},
                         {"CFBundleExecutable", PlistValue("Tintora")}});
    qputenv("TINTORA_BUNDLE_DIR", app.toUtf8());
    return app + QStringLiteral("/Contents/Resources");
}
