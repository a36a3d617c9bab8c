// Alerts answered by a test presenter: the suppression box, a help button that runs its own action
// and leaves the alert open, the window's appearance, and URL opening recorded instead of done.

#include "hostkit/geometry.h"
#include "hostkit/names.h"
#include "testsupport/hostkitfixtures.h"

#include <gtest/gtest.h>

using namespace rt;
using namespace hktest;

namespace {

// The help button's target: opens the help address through the workspace.
void showHelp(Id, Sel, Id)
{
    const Obj url =
        send<Obj>(cls("NSURL"), "URLWithString:"_sel, hk::str("https://help.example/track-colors").get());
    send(send<Obj>(cls("NSWorkspace"), "sharedWorkspace"_sel), "openURL:"_sel, url.get());
}

Class *helperClass()
{
    // Registered once and reused, since warning() is called by several tests.
    static Class *c = ClassBuilder("AlertTestHelper", cls("NSObject"))
                          .method(def<&showHelp>("showUseTrackColorHelp"))
                          .registerClass();
    return c;
}

// Builds the alert the presenter tests share. The order of the addButtonWithTitle: calls fixes the
// indices passed to pressButton: 0 is Close, 1 is Help.
Obj warning()
{
    const Obj alert = make("NSAlert");
    send(alert, "setAlertStyle:"_sel, 0);
    send(send<Obj>(alert, "window"_sel), "setAppearance:"_sel,
         send<Obj>(cls("NSAppearance"), "appearanceNamed:"_sel, hk::str(NSAppearanceNameVibrantDark).get())
             .get());
    send(alert, "setMessageText:"_sel, hk::str("Tintora Use Track Color Warning").get());
    send(alert, "setInformativeText:"_sel, hk::str("Track header color not enabled.").get());
    send(alert, "addButtonWithTitle:"_sel, hk::str("Close").get());
    const Obj help = send<Obj>(alert, "addButtonWithTitle:"_sel, hk::str("Help").get());
    // Static so that the target outlives this function: the button is pressed later, inside
    // runModal, whether or not the button itself keeps its target alive.
    static const Obj helper = send<Obj>(helperClass(), "new"_sel);
    // A target and action of its own are what set Help apart from Close: pressing it runs the
    // action and pressButton answers false, leaving the alert open.
    send(help, "setTarget:"_sel, helper.get());
    send(help, "setAction:"_sel, "showUseTrackColorHelp"_sel);
    send(alert, "setShowsSuppressionButton:"_sel, true);
    send(send<Obj>(alert, "suppressionButton"_sel), "setTitle:"_sel, hk::str("Don't show this again").get());
    return alert;
}

} // namespace

// The presenter runs inside runModal and stands in for the user. It copies what the alert shows
// into a local record and presses the buttons; the checks follow once runModal has returned.
TEST(Alerts, answeredByARecorderWithHelpAndSuppression)
{
    QStringList opened;
    hk::setURLOpener([&](const QString &url) {
        opened << url;
        return true;
    });
    struct Seen
    {
        int style = -1;
        QString message, informative, suppression, appearance;
        QStringList buttons;
        // The starting values are the opposite of what is expected, like the style of -1, so a
        // presenter that never ran fails the checks instead of passing by default.
        bool afterHelp = true, afterClose = false;
    } seen;
    hk::setAlertPresenter([&](hk::AlertSession &s) {
        seen.style = s.style();
        seen.message = s.messageText();
        seen.informative = s.informativeText();
        seen.buttons = s.buttonTitles();
        seen.suppression = s.showsSuppressionButton() ? s.suppressionTitle() : QString();
        seen.appearance = s.appearanceName();
        seen.afterHelp = s.pressButton(1); // help: opens the video, the alert stays
        s.setSuppressionChecked(true);
        // Close has no action of its own, so this press ends the alert: it answers true, and
        // runModal returns 1000, the code for the first button.
        seen.afterClose = s.pressButton(0);
    });
    const Obj alert = warning();
    EXPECT_EQ(send<std::int64_t>(alert, "runModal"_sel), 1000);
    // Both callbacks capture locals of this test by reference and are installed globally. They
    // must be removed before it returns, or a later alert would call into dead variables.
    hk::setAlertPresenter({});
    hk::setURLOpener({});

    EXPECT_EQ(seen.style, 0);
    EXPECT_EQ(seen.message, "Tintora Use Track Color Warning");
    EXPECT_EQ(seen.informative, "Track header color not enabled.");
    EXPECT_EQ(seen.buttons, (QStringList{"Close", "Help"}));
    EXPECT_EQ(seen.suppression, "Don't show this again");
    EXPECT_EQ(seen.appearance, NSAppearanceNameVibrantDark);
    EXPECT_FALSE(seen.afterHelp);
    EXPECT_TRUE(seen.afterClose);
    EXPECT_EQ(opened, QStringList{"https://help.example/track-colors"});
    // The box ticked through the session shows up as state 1 on the alert's own button, which is
    // where in-host code reads it.
    EXPECT_EQ(send<std::int64_t>(send<Obj>(alert, "suppressionButton"_sel), "state"_sel), 1);
}

// Relies on no presenter being installed, so tests that set one have to clear it. The alert then
// answers 1000 at once, as if the first button had been pressed.
TEST(Alerts, withoutPresenterTheFirstButtonAnswers)
{
    const Obj alert = make("NSAlert");
    send(alert, "addButtonWithTitle:"_sel, hk::str("OK").get());
    send(alert, "addButtonWithTitle:"_sel, hk::str("Cancel").get());
    EXPECT_EQ(send<std::int64_t>(alert, "runModal"_sel), 1000);
}

TEST(Alerts, leftOpenIsAnAbortNotAnAnswer)
{
    hk::setURLOpener([](const QString &) { return true; });
    hk::setAlertPresenter([](hk::AlertSession &s) { s.pressButton(1); }); // only help
    // The presenter returned with the alert still open, so the result is -1001, distinct from any
    // button's code. Help alone must not count as an answer.
    EXPECT_EQ(send<std::int64_t>(warning(), "runModal"_sel), -1001);
    hk::setAlertPresenter([](hk::AlertSession &s) {
        s.pressButton(1);
        // There are only buttons 0 and 1, so index 7 presses nothing and must neither close the
        // alert nor change its result.
        s.pressButton(7);
        s.pressButton(0);
        // Comes after Close has already ended the alert, so it must not replace the answer.
        s.pressButton(1);
    });
    EXPECT_EQ(send<std::int64_t>(warning(), "runModal"_sel), 1000); // the first close counts
    hk::setAlertPresenter({});
    hk::setURLOpener({});
}

TEST(Workspace, urlsGoToTheOpener)
{
    QStringList opened;
    hk::setURLOpener([&](const QString &url) {
        opened << url;
        // Answers false on purpose: openURL: has to pass the opener's result back rather than
        // report success itself.
        return false;
    });
    const Obj ws = send<Obj>(cls("NSWorkspace"), "sharedWorkspace"_sel);
    EXPECT_FALSE(send<bool>(
        ws, "openURL:"_sel,
        send<Obj>(cls("NSURL"), "URLWithString:"_sel, hk::str("https://a.example/x").get()).get()));
    // A nil URL also answers false, but without reaching the opener: the list checked at the end
    // holds just the one address.
    EXPECT_FALSE(send<bool>(ws, "openURL:"_sel, nullptr));
    EXPECT_FALSE(send<Obj>(cls("NSURL"), "URLWithString:"_sel, hk::str("").get()));
    hk::setURLOpener({});
    EXPECT_EQ(opened, QStringList{"https://a.example/x"});
}
