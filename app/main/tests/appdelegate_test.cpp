#include "appdelegate.h"

#include "foundation/standardpaths.h"
#include "foundation/userdefaults.h"
#include "testsupport/hostfixture.h"
#include "testsupport/modalresponder.h"
#include "utility.h"

#include <QDir>

#include <gtest/gtest.h>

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
    EXPECT_EQ(UserDefaults::standard().string("LogicProPath"), standardpaths::applications() + "/Logic Pro.app");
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
