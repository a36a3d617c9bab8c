#include "appdelegate.h"
#include "foundation/standardpaths.h"
#include "foundation/userdefaults.h"
#include "testsupport/hostfixture.h"
#include "testsupport/modalresponder.h"
#include "testsupport/testisolation.h"
#include "utility.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// Each launch starts a new process in real life: the host record and the registered defaults of
// an earlier case go. A registered null reads as no registered value.
const int kNewProcess = testsupport::addTestReset([] {
    Utility::sharedInstance().resetForTesting();
    UserDefaults::standard().registerDefaults({{QStringLiteral("kLastSelectedTheme"), PlistValue()},
                                               {QStringLiteral("kLastSelectedThemeType"), PlistValue()},
                                               {QStringLiteral("kTypeOfSearch"), PlistValue()}});
});

} // namespace

TEST(Launch, withoutAHostTheApplicationEndsBeforeRegisteringDefaults)
{
    AppDelegate delegate;
    EXPECT_FALSE(delegate.applicationDidFinishLaunching());
    EXPECT_EQ(testsupport::ModalResponder::current().panels.size(), 1u);
    EXPECT_TRUE(UserDefaults::standard().object("kLastSelectedTheme").isNull());
}

TEST(Launch, firstLaunchIsSeenBeforeTheDefaultsAreRegistered)
{
    QDir().mkpath(standardpaths::applications());
    testsupport::makeHostBundle(standardpaths::applications(), "12.0.1");
    AppDelegate delegate;
    ASSERT_TRUE(delegate.applicationDidFinishLaunching());
    EXPECT_TRUE(delegate.launchedFirstTime());
    EXPECT_EQ(UserDefaults::standard().string("kLastSelectedTheme"), "Default");
    EXPECT_EQ(UserDefaults::standard().string("kLastSelectedThemeType"), "Theme");
    EXPECT_EQ(Utility::sharedInstance().getLogicProversion(), 33);
    EXPECT_EQ(UserDefaults::standard().string("LogicProPath"),
              standardpaths::applications() + "/Logic Pro.app");
    // The built-in themes are in the user's theme folder once start-up has run.
    EXPECT_FALSE(
        QDir(Utility::sharedInstance().getThemeFolderPath()).entryList({"*.qorvt"}, QDir::Files).isEmpty());
}

TEST(Launch, aStoredLastThemeIsNotAFirstLaunch)
{
    QDir().mkpath(standardpaths::applications());
    testsupport::makeHostBundle(standardpaths::applications(), "11.0.0");
    UserDefaults::standard().setObject("kLastSelectedTheme", PlistValue("Night"));
    AppDelegate delegate;
    ASSERT_TRUE(delegate.applicationDidFinishLaunching());
    EXPECT_FALSE(delegate.launchedFirstTime());
}
