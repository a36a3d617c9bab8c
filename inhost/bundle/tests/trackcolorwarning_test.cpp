// The warning on opening a song whose arrange area hides track colour bars while the theme uses
// track colours for arrange strips: its texts and buttons, the help action, its suppression.

#include "bundlefixture.h"
#include "hostkit/hostservices.h"
#include "hostkit/testing.h"
#include "loaderclass.h"
#include "runtime/exception.h"
#include "testsupport/logcapture.h"
#include "themeutility.h"
#include "trackcolorwarning.h"

#include <gtest/gtest.h>

namespace {

using rt::operator""_sel;
using namespace bundletest;

// Entry 12 of the trackelemShow list that the fake configuration controller returns.
bool g_colorBarShown = false;
// A host whose configuration controller raises, as one lacking a method does.
bool g_configRaises = false;

// Serves two selectors: the document acts as its own document manager and the view as its own
// window, which spares the cases further fake classes.
hk::Obj docSelf(rt::Id self, rt::Sel)
{
    return hk::Obj(self);
}
hk::Obj docViews(rt::Id, rt::Sel)
{
    // One view is kept for all calls. The string ahead of it in the list makes sure that the
    // search for the arrange view passes over objects of other classes.
    static hk::Obj arrange = rt::createInstance(rt::lookUpClass("CLgArrangeView"));
    return hk::array({hk::str("not a view"), arrange});
}
hk::Obj createSaveConfigDict(rt::Class *, rt::Sel, rt::Id)
{
    if (g_configRaises)
        rt::raise(rt::InvalidArgumentException, "trackelemShow is not in this host");
    // Thirteen entries make index 12 the last one. The rest are true, so a reader that looks at a
    // wrong index would report visible bars even while the flag is false.
    std::vector<hk::Obj> shown(13, hk::number(true));
    shown[12] = hk::number(g_colorBarShown);
    return hk::dictionary({{hk::str("trackelemShow"), hk::array(shown)}});
}

// What the presenter saw and did. It is a member of the fixture, so each case starts with a count
// of 0 and empty texts.
struct Shown
{
    int count = 0;
    QString message;
    QString informative;
    QStringList buttons;
    QString suppression;
    QString appearance;
    QStringList opened;
    bool openAfterHelp = false;
};

class WarningTest : public ::testing::Test
{
protected:
    // The suppression lives in the user defaults and the two flags are globals, so all three
    // outlast a case and must be reset before the next.
    void SetUp() override
    {
        hk::ensureRegistered();
        // What earlier cases changed: the song's bar setting and the remembered suppression.
        g_colorBarShown = false;
        g_configRaises = false;
        rt::send(rt::send<hk::Obj>(rt::lookUpClass("NSUserDefaults"), "standardUserDefaults"_sel),
                 "removeObjectForKey:"_sel, hk::str("SkipTrackColorWarning"));
        rt::ClassBuilder("SongDocument", "NSObject")
            .method(rt::def<&docSelf>("unilibDocManager"))
            .method(rt::def<&docViews>("visibleUnilibViews"))
            .registerClass();
        rt::ClassBuilder("CLgArrangeView", "NSObject").method(rt::def<&docSelf>("fenster")).registerClass();
        rt::ClassBuilder("TrackHeaderConfigController", "NSObject")
            .classMethod(rt::def<&createSaveConfigDict>("createSaveConfigDict:"))
            .registerClass();
        bundle::registerLoaderClass();
        // Records the address instead of opening it, and reports success.
        hk::setURLOpener([this](const QString &url) {
            m_shown.opened << url;
            return true;
        });
    }
    void TearDown() override
    {
        // Both callbacks hold a pointer to this fixture, which is destroyed after the case, so
        // they must not stay installed.
        hk::setAlertPresenter({});
        hk::setURLOpener({});
    }

    // The presenter presses Help, then ticks the box if asked and closes.
    void present(bool suppress)
    {
        // The order matters: help is pressed first to record that the alert stays open, and the
        // box is ticked before button 0 closes the alert.
        hk::setAlertPresenter([this, suppress](hk::AlertSession &session) {
            ++m_shown.count;
            m_shown.message = session.messageText();
            m_shown.informative = session.informativeText();
            m_shown.buttons = session.buttonTitles();
            m_shown.suppression = session.showsSuppressionButton() ? session.suppressionTitle() : QString();
            m_shown.appearance = session.appearanceName();
            session.pressButton(1);
            m_shown.openAfterHelp = !session.isClosed();
            session.setSuppressionChecked(suppress);
            session.pressButton(0);
        });
    }

    void openSong()
    {
        const hk::Obj document = rt::createInstance(rt::lookUpClass("SongDocument"));
        const hk::Obj center =
            rt::send<hk::Obj>(rt::lookUpClass("NSNotificationCenter"), "defaultCenter"_sel);
        rt::send(center, "postNotificationName:object:userInfo:"_sel,
                 hk::str("CLgDocumentControllerNotification_documentDidOpen"), rt::Value(),
                 hk::dictionary({{hk::str("CLgSongDocument"), document}}));
        // Runs what the notification handlers left on the main queue, so that the alert has been
        // dealt with before the case reads its counts.
        hk::testing::drainMainQueue();
    }

    Shown m_shown;
};

TEST_F(WarningTest, hiddenColourBarsWarnOnceSuppressed)
{
    writePluginHelper({{QStringLiteral("useTrackColorAsArrangeStripBackground"), hk::number(true)}});
    // Creates the store, whose constructor registers the observer for opened documents. Without
    // this line the posted notification would have no receiver from the store.
    ThemeUtility::shared();
    present(true);
    openSong();
    ASSERT_EQ(m_shown.count, 1);
    EXPECT_EQ(m_shown.message, QStringLiteral("Tintora Use Track Color Warning"));
    EXPECT_TRUE(m_shown.informative.startsWith(QStringLiteral("Track header color not enabled")));
    EXPECT_EQ(m_shown.buttons, (QStringList{QStringLiteral("Close"), QStringLiteral("Help")}));
    EXPECT_EQ(m_shown.suppression, QStringLiteral("Don't show this again"));
    EXPECT_EQ(m_shown.appearance, QStringLiteral("NSAppearanceNameVibrantDark"));
    EXPECT_EQ(m_shown.opened, QStringList{QLatin1String(bundle::kUseTrackColorHelpAddress)});
    EXPECT_TRUE(m_shown.openAfterHelp);
    // The box was ticked the first time, so the same song opened again must leave the count at 1.
    openSong();
    EXPECT_EQ(m_shown.count, 1);
}

// The counterpart of the case above: the box is left unticked, so each opening warns and the count
// reaches 2.
TEST_F(WarningTest, withoutSuppressionWarnsAgain)
{
    writePluginHelper({{QStringLiteral("useTrackColorAsArrangeStripBackground"), hk::number(true)}});
    ThemeUtility::shared();
    present(false);
    openSong();
    openSong();
    EXPECT_EQ(m_shown.count, 2);
}

TEST_F(WarningTest, noWarningWhenNotNeeded)
{
    writePluginHelper({{QStringLiteral("useTrackColorAsArrangeStripBackground"), hk::number(false)}});
    ThemeUtility::shared();
    present(false);
    // The bars are hidden, so the theme's option being off is the only thing that holds the
    // warning back. The visibility check is then called directly for the opposite setting.
    g_colorBarShown = false;
    openSong(); // the theme does not use track colours
    EXPECT_EQ(m_shown.count, 0);
    g_colorBarShown = true;
    EXPECT_TRUE(bundle::isArrangeColorBarVisible(rt::createInstance(rt::lookUpClass("CLgArrangeView"))));
}

TEST_F(WarningTest, configurationThatRaises_countsAsHiddenBars_andIsLogged)
{
    // The flag says that the bars are visible, so a false answer can only come from the caught
    // exception.
    g_colorBarShown = true;
    g_configRaises = true;
    testsupport::LogCapture capture;
    EXPECT_FALSE(bundle::isArrangeColorBarVisible(rt::createInstance(rt::lookUpClass("CLgArrangeView"))));
    const auto logged = capture.messages("tintora.bundle");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].text,
              QStringLiteral("reading the track header configuration caught "
                             "NSInvalidArgumentException: trackelemShow is not in this host"));
}

TEST_F(WarningTest, suppressedBeforeNeverShows)
{
    writePluginHelper({{QStringLiteral("useTrackColorAsArrangeStripBackground"), hk::number(true)}});
    const hk::Obj defaults = rt::send<hk::Obj>(rt::lookUpClass("NSUserDefaults"), "standardUserDefaults"_sel);
    // Writes the suppression straight into the user defaults, which shows that it is honoured
    // without an alert having been shown in this run.
    rt::send(defaults, "setBool:forKey:"_sel, true, hk::str("SkipTrackColorWarning"));
    ThemeUtility::shared();
    present(false);
    openSong();
    EXPECT_EQ(m_shown.count, 0);
}

TEST_F(WarningTest, barShownNoWarning)
{
    writePluginHelper({{QStringLiteral("useTrackColorAsArrangeStripBackground"), hk::number(true)}});
    ThemeUtility::shared();
    present(false);
    // The theme's option is on and nothing is suppressed, so the visible bar alone has to prevent
    // the warning.
    g_colorBarShown = true;
    openSong();
    EXPECT_EQ(m_shown.count, 0);
}

} // namespace
