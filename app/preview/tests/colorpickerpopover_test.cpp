/*
 * Drives the colour popover with real widgets and checks which tabs and controls a collection of
 * entries gives, what the shared colour panel does while docked, and which callbacks fire. A case
 * shows entries, runs the held-back dockings, then acts through the panel or a button and reads
 * the recorded calls. The panel and the scheduler hook are shared by the whole process, so the
 * fixture, and the colour well case that works without it, put both back at the end.
 */
#include "colorpickerpopover.h"
#include "colorpopover.h"
#include "colorwell.h"
#include "previewpopovers.h"
#include "widgets/sceneregistry.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

// The key path follows from the title, so "Fill" gives "Key.Fill". The shared half keeps its
// defaults.
VarColorInfo colorEntry(const QString &title, const QString &varID, const Color &color)
{
    VarColorInfo e;
    e.title = title;
    e.varID = varID;
    e.keyPath = QStringLiteral("Key.") + title;
    e.color = color;
    return e;
}

// Has neither a varID nor a colour. The cases expect it to bring up the separate control and not
// to become a tab.
VarColorInfo trackColorEntry()
{
    VarColorInfo e;
    e.title = QStringLiteral("Use Track Color");
    e.keyPath = QStringLiteral("AudioPlugin.UseTrackColor");
    return e;
}

const Color kRed = Color::srgb(1, 0, 0);
const Color kGreen = Color::srgb(0, 1, 0);
const Color kBlue = Color::srgb(0, 0, 1, 0.5);

// Allows one step of an 8-bit channel, because a component can be rounded on its way through the
// panel: 0.5 lies between 127/255 and 128/255, and either is less than 1/255 away.
bool near(const Color &a, const Color &b)
{
    const double e = 1.0 / 255;
    return std::abs(a.r - b.r) <= e && std::abs(a.g - b.g) <= e && std::abs(a.b - b.b) <= e &&
           std::abs(a.a - b.a) <= e;
}

// The neutral place where each fixture case starts and ends. Without a parent the panel does not
// hang on a widget that a case destroys.
DockableColorPanel::Placement undockedPanel()
{
    return {nullptr, Qt::Tool, QRect(40, 60, 300, 420), QApplication::palette(), false};
}

// A window with a popover of its own, the delayed dockings held until the case runs them, and the
// shared panel undocked at a known place.
class ColorPopoverTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The hook is static and the closure holds this fixture, so TearDown has to replace it
        // before the fixture goes.
        KDPopoverViewController::setSchedulerForTesting(
            [this](int ms, QObject *, std::function<void()> call) {
                delays.push_back(ms);
                pending.push_back(std::move(call));
            });
        DockableColorPanel::shared()->restorePlacement(undockedPanel());
        window.setGeometry(
            QRect(QGuiApplication::primaryScreen()->availableGeometry().topLeft() + QPoint(20, 20),
                  QSize(200, 100)));
        window.show();
    }
    void TearDown() override
    {
        // Closing comes first, because it may move the panel; the last line then sets the panel's
        // place whatever the closing put back.
        popover.performClose();
        KDPopoverViewController::setSchedulerForTesting({});
        DockableColorPanel::shared()->restorePlacement(undockedPanel());
    }

    // A false fromPreview leaves the default and track colour handlers null, as when a colour well
    // or an editor tab opens the popover. An empty initial selects the first tab.
    void show(std::vector<VarColorInfo> entries, bool fromPreview = true, const QString &initial = {})
    {
        popover.varColorInfoCollection = std::move(entries);
        popover.initialSelectedVarID = initial;
        popover.changeColor = [this](VarColorInfo e) {
            changes.push_back(e);
        };
        // Cleared first because a case may show the same popover several times, and a handler from
        // the previous round would otherwise stay.
        popover.onApplyDefaultColor = nullptr;
        popover.onUseTrackColorChange = nullptr;
        if (fromPreview) {
            // Empty, as only the presence of the handler counts here. A case that looks at the
            // call puts its own closure in place after show.
            popover.onApplyDefaultColor = [](VarColorInfo &) {
            };
            popover.onUseTrackColorChange = [this](VarColorInfo e) {
                trackColorChanges.push_back(e);
            };
            popover.onsvgSymbolChange = [](VarColorInfo) {
            };
            popover.onUseSharedStyleChange = [](VarColorInfo) {
            };
        }
        popover.setDarkAppearance(true);
        popover.showRelativeTo(QRect(90, 40, 4, 4), &window, Popover::MaxYEdge);
    }
    // Runs the dockings due so far.
    void runDockings()
    {
        // Taken out before running, so a docking that schedules another one adds to the fresh list
        // and does not disturb the loop. The new one waits for the next call.
        std::vector<std::function<void()>> due;
        due.swap(pending);
        for (auto &call : due)
            call();
    }
    KDPopoverViewController &vc() { return *popover.contentViewController(); }
    DockableColorPanel &panel() { return *DockableColorPanel::shared(); }

    QWidget window;
    KDColorPickerPopover popover;
    std::vector<std::function<void()>> pending;
    // runDockings leaves this list alone, so a case that compares it over several rounds has to
    // clear it itself.
    std::vector<int> delays;
    std::vector<VarColorInfo> changes;
    std::vector<VarColorInfo> trackColorChanges;
};

} // namespace

// The rows share one popover, so each also proves that nothing of the previous layout stays. In
// the last row two entries give one tab, because the track colour entry does not count: the title
// is a label on a grey box, and the control is shown as well.
TEST_F(ColorPopoverTest, tabsAndLayoutFollowTheEntries)
{
    struct Case
    {
        const char *name;
        std::vector<VarColorInfo> entries;
        QStringList tabs;
        bool popupShown, labelShown, arrow, contentShown, trackColorShown, docks;
        QColor boxFill; // invalid: not looked at
    };
    const QColor grey(0x65, 0x65, 0x65);
    const QColor highlight = QApplication::palette().color(QPalette::Highlight);
    const std::vector<Case> cases = {
        {"only a Use Track Color entry: the control alone",
         {trackColorEntry()},
         {},
         false,
         false,
         false,
         false,
         true,
         false,
         QColor()},
        {"one entry: its title on a grey box",
         {colorEntry("Fill", "1", kRed)},
         {"Fill"},
         false,
         true,
         false,
         true,
         false,
         true,
         grey},
        {"two entries: the popup with its arrow",
         {colorEntry("Fill", "1", kRed), colorEntry("Text", "2", kGreen)},
         {"Fill", "Text"},
         true,
         false,
         true,
         true,
         false,
         true,
         highlight},
        {"a colour with the Use Track Color entry: one tab and the control",
         {trackColorEntry(), colorEntry("Fill", "1", kRed)},
         {"Fill"},
         false,
         true,
         false,
         true,
         true,
         true,
         grey},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        show(c.entries);
        QStringList tabs;
        for (int i = 0; i < vc().tabPopupButton->count(); ++i)
            tabs << vc().tabPopupButton->itemText(i);
        EXPECT_EQ(tabs, c.tabs);
        if (!c.tabs.isEmpty()) { // without tabs the whole dropdown is hidden
            // isHidden reads the widget's own hidden flag, so the result does not depend on
            // whether its parents are on screen.
            EXPECT_EQ(!vc().tabPopupButton->isHidden(), c.popupShown);
            EXPECT_EQ(!vc().tabLabel->isHidden(), c.labelShown);
        }
        if (c.labelShown) {
            EXPECT_EQ(vc().tabLabel->text(), c.tabs.first());
        }
        if (c.popupShown) {
            EXPECT_TRUE(vc().tabLabel->text().isEmpty());
        }
        if (!c.tabs.isEmpty()) {
            EXPECT_EQ(vc().tabPopupShowsArrow(), c.arrow);
        }
        EXPECT_EQ(!vc().contentView->isHidden(), c.contentShown);
        EXPECT_EQ(!vc().dropdownView->isHidden(), c.contentShown);
        EXPECT_EQ(!vc().useTrackColorView->isHidden(), c.trackColorShown);
        if (c.boxFill.isValid()) {
            EXPECT_EQ(vc().tabPopupBoxFill(), c.boxFill);
        }
        EXPECT_EQ(vc().palette().color(QPalette::Window), QColor(40, 40, 40));
        runDockings();
        EXPECT_EQ(panel().isDockedIn(vc().contentView), c.docks);
        popover.performClose();
    }
}

// "99" matches no entry and the empty string names none, so both fall back to the first tab, in
// the popup and in the docked colour.
TEST_F(ColorPopoverTest, initialSelectedVarIDSelectsItsEntry_orTheFirstTab)
{
    const Color kPurple = Color::srgb(0.5, 0, 0.5);
    struct Case
    {
        const char *initial;
        const char *selected;
        Color docked;
    };
    for (const Case &c : {Case{"3", "Border", kPurple}, Case{"2", "Text", kGreen}, Case{"99", "Fill", kRed},
                          Case{"", "Fill", kRed}}) {
        SCOPED_TRACE(c.initial);
        show({colorEntry("Fill", "1", kRed), colorEntry("Text", "2", kGreen),
              colorEntry("Border", "3", kPurple)},
             true, QString::fromLatin1(c.initial));
        EXPECT_EQ(vc().tabPopupButton->currentText(), QLatin1String(c.selected));
        // Comparing the whole list proves that one showing schedules exactly one docking. This
        // holds in each round because the list is cleared at the end of the loop.
        ASSERT_EQ(delays, std::vector<int>{50}); // the panel docks 0.05 s after the showing
        runDockings();
        EXPECT_TRUE(near(panel().color(), c.docked));
        popover.performClose();
        delays.clear();
    }
}

TEST_F(ColorPopoverTest, everyPanelChangeCallsChangeColorOnce_withTheCollectionAlreadyUpdated)
{
    show({colorEntry("Fill", "1", kRed), colorEntry("Text", "2", kGreen)}, true, QStringLiteral("2"));
    runDockings();
    ASSERT_TRUE(panel().isDockedIn(vc().contentView));

    std::vector<bool> collectionHadIt;
    // Compared inside the call, because afterwards the collection would hold only the last colour.
    // Index 1 is the Text entry.
    popover.changeColor = [&](VarColorInfo e) {
        changes.push_back(e);
        collectionHadIt.push_back(popover.varColorInfoCollection[1] == e);
    };
    std::vector<Color> sent;
    for (int i = 1; i <= 10; ++i) {
        // Each step gives a new colour, so none can pass for a repeat: i = 1 is red 0.1, blue 0.9,
        // alpha 1, and i = 10 is red 1, blue 0, alpha 0.4.
        sent.push_back(Color::srgb(i / 10.0, 0.2, 1 - i / 10.0, i % 2 ? 1.0 : 0.4));
        panel().setColor(sent.back()); // as a drag in the panel would
    }
    ASSERT_EQ(changes.size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(changes[i].title, QStringLiteral("Text"));
        EXPECT_TRUE(near(changes[i].color, sent[i]));
        EXPECT_TRUE(collectionHadIt[i]);
    }
    EXPECT_EQ(popover.varColorInfoCollection[0].color, kRed); // the other tab is untouched
}

TEST_F(ColorPopoverTest, aSharedStyleInUseTakesPanelChangesIntoTheSharedHalf)
{
    VarColorInfo style;
    style.title = QStringLiteral("Use Shared Style");
    // This flag on the style entry decides which half of the Fill entry the popover shows and
    // edits.
    style.useSharedStyle = true;
    VarColorInfo fill = colorEntry("Fill", "1", kRed);
    fill.sharedColor = kGreen;
    show({fill, style});
    runDockings();
    EXPECT_TRUE(near(panel().color(), kGreen)); // the shared half's colour is the one shown
    panel().setColor(kBlue);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_TRUE(near(changes[0].sharedColor, kBlue));
    EXPECT_EQ(changes[0].color, kRed);
}

// The tab box makes room for the button: its trailing distance is 10 while the button is hidden
// and 43 while it is shown.
TEST_F(ColorPopoverTest, applyDefaultShowsOnlyWithAUseTrackColorHandler)
{
    struct Case
    {
        const char *name;
        bool fromPreview;
        bool shown;
        int trailing;
    };
    for (const Case &c : {Case{"from a colour well or an editor tab", false, false, 10},
                          Case{"from the preview", true, true, 43}}) {
        SCOPED_TRACE(c.name);
        show({colorEntry("Fill", "1", kRed)}, c.fromPreview);
        EXPECT_EQ(!vc().btnApplyDefault->isHidden(), c.shown);
        EXPECT_EQ(vc().tabPopupButtonBoxTrailingConstraint(), c.trailing);
        EXPECT_EQ(vc().btnApplyDefault->toolTip(), QStringLiteral("Apply the default colour"));
        popover.performClose();
    }
}

TEST_F(ColorPopoverTest, applyDefaultKeepsWhatTheClosureWrote_andDocksAgainWithIt)
{
    show({colorEntry("Fill", "1", kRed), colorEntry("Text", "2", kGreen)}, true, QStringLiteral("2"));
    runDockings();
    int calls = 0;
    // Set after show, which installs a handler of its own. The entry comes by reference, and what
    // the closure writes there has to land in the collection.
    popover.onApplyDefaultColor = [&](VarColorInfo &e) {
        ++calls;
        EXPECT_EQ(e.title, QStringLiteral("Text"));
        e.color = kBlue;
    };
    vc().btnApplyDefault->click();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(popover.varColorInfoCollection[1].color, kBlue);
    runDockings();
    EXPECT_TRUE(near(panel().color(), kBlue));
}

// The panel starts with a parent, place and palette unlike the fixture's, so a close that merely
// reset it to the neutral place would be noticed.
TEST_F(ColorPopoverTest, closingPutsThePanelBack_aShowingThatNeverDockedLeavesItAlone)
{
    QWidget formerParent;
    QPalette formerPalette;
    formerPalette.setColor(QPalette::Window, QColor(200, 180, 160));
    const DockableColorPanel::Placement before{&formerParent, Qt::Widget, QRect(7, 8, 300, 420),
                                               formerPalette, false};
    struct Case
    {
        const char *name;
        bool dock;
    };
    for (const Case &c :
         {Case{"docked, then closed", true}, Case{"closed before the docking was due", false}}) {
        SCOPED_TRACE(c.name);
        panel().restorePlacement(before);
        show({colorEntry("Fill", "1", kRed)});
        if (c.dock) {
            runDockings();
            ASSERT_TRUE(panel().isDockedIn(vc().contentView));
            // If this docking recorded the placement again, the record would name the popover's
            // own content view, and the close would put the panel back there.
            vc().tabPopupBtnDidChange(); // a second docking in the same showing records nothing new
            runDockings();
        }
        popover.performClose();
        // In the second row the docking is still held at this point, so this is where it runs
        // late, after the popover has closed.
        runDockings(); // a docking due after the close does nothing
        EXPECT_EQ(panel().parentWidget(), &formerParent);
        EXPECT_EQ(panel().geometry(), QRect(7, 8, 300, 420));
        EXPECT_EQ(panel().palette().color(QPalette::Window), QColor(200, 180, 160));
        EXPECT_TRUE(panel().isHidden());
        EXPECT_FALSE(popover.colorPanelPlacement);
        // The observation ended with the showing.
        changes.clear();
        panel().setColor(kGreen);
        EXPECT_TRUE(changes.empty());
        // Takes the panel away from formerParent, which is a local and would delete its child
        // widgets when the case ends.
        panel().restorePlacement(undockedPanel());
    }
}

TEST_F(ColorPopoverTest, staysOpenWhileAControlInsideThePanelHasTheFocus)
{
    struct Case
    {
        const char *name;
        int focus; // 0 nowhere, 1 the panel, 2 the panel's hex field
        bool closes;
    };
    for (const Case &c : {Case{"focus nowhere", 0, true}, Case{"focus on the panel", 1, true},
                          Case{"focus in the panel's hex field", 2, false}}) {
        SCOPED_TRACE(c.name);
        show({colorEntry("Fill", "1", kRed)});
        runDockings();
        QLineEdit *hexField = panel().dialog()->findChild<QLineEdit *>();
        ASSERT_NE(hexField, nullptr);
        // Focus left inside the popover by the showing would turn the "nowhere" row into one of
        // the others.
        if (c.focus == 0 && popover.focusWidget())
            popover.focusWidget()->clearFocus();
        if (c.focus == 1)
            panel().setFocus();
        if (c.focus == 2)
            hexField->setFocus();
        popover.requestTransientClose();
        EXPECT_EQ(!popover.isShown(), c.closes);
        popover.performClose();
    }
}

// No tab means no selected entry, so the button and the panel's change handler must do nothing
// rather than index the empty collection.
TEST_F(ColorPopoverTest, anEmptyCollectionShowsNoTabsAndChangesNothing)
{
    show({});
    EXPECT_EQ(vc().tabPopupButton->count(), 0);
    runDockings();
    EXPECT_FALSE(panel().isDockedIn(vc().contentView));
    int defaults = 0;
    popover.onApplyDefaultColor = [&](VarColorInfo &) {
        ++defaults;
    };
    vc().btnApplyDefault->click();
    vc().colorPanelDidChange();
    EXPECT_EQ(defaults, 0);
    EXPECT_TRUE(changes.empty());
}

TEST_F(ColorPopoverTest, useTrackColorHandsOnTheEntry_turnsTheControlOffAndCloses)
{
    show({trackColorEntry(), colorEntry("Fill", "1", kRed)});
    vc().useTrackColorButton->click(); // on, as the user turns it
    ASSERT_EQ(trackColorChanges.size(), 1u);
    EXPECT_EQ(trackColorChanges[0], trackColorEntry());
    EXPECT_FALSE(vc().useTrackColorButton->isChecked());
    EXPECT_FALSE(popover.isShown());
}

// No fixture here: it would build its popover before the body runs, and the registration has to
// exist before the popover looks for its controller. The factory returns a plain QWidget, which is
// not the controller class, so neither controller nor widget is set.
TEST(ColorPopover, aSceneOfAnotherClassLeavesThePopoverWithoutContent)
{
    SceneRegistry::Registration other(QStringLiteral("KDPopoverView"),
                                      QStringLiteral("KDPopoverViewController"),
                                      [] { return std::make_unique<QWidget>(); });
    KDColorPickerPopover popover;
    EXPECT_EQ(popover.contentViewController(), nullptr);
    EXPECT_EQ(popover.contentWidget(), nullptr);
}

// Uses the process-wide popover that the well opens, not a fixture's, and follows one edit all the
// way: click, docking, panel change, colour of the well.
TEST(ColorPopover, theColourWellOpensTheSharedPopoverOnItsColour_andFollowsItsChanges)
{
    std::vector<std::function<void()>> pending;
    KDPopoverViewController::setSchedulerForTesting(
        [&](int, QObject *, std::function<void()> call) { pending.push_back(std::move(call)); });
    PreviewPopovers popovers; // what the editor window makes with its views
    KDColorPickerPopover &shared = KDColorPickerPopover::shared();
    ASSERT_NE(ColorPopover::shared(), nullptr);

    QWidget window;
    auto *well = new KDColorWell(&window);
    well->setColor(kRed);
    window.show();
    well->click();
    ASSERT_TRUE(shared.isShown());
    ASSERT_EQ(shared.varColorInfoCollection.size(), 1u);
    const VarColorInfo &entry = shared.varColorInfoCollection[0];
    EXPECT_EQ(entry.title, QStringLiteral("Colors"));
    EXPECT_EQ(entry.color, kRed);
    EXPECT_EQ(entry.sharedColor, Color::srgb(1, 1, 1));
    EXPECT_TRUE(entry.varID.isEmpty() && entry.keyPath.isEmpty() && entry.symbol.isEmpty());
    EXPECT_TRUE(shared.contentViewController()->btnApplyDefault->isHidden());
    EXPECT_EQ(shared.shownEdge(), Popover::MaxYEdge);
    EXPECT_TRUE(shared.isDarkAppearance());
    for (auto &call : pending)
        call();
    DockableColorPanel::shared()->setColor(kBlue);
    EXPECT_TRUE(near(well->color(), kBlue));

    // The colour model closes it through its registration (an undo or redo).
    ColorPopover::shared()->close();
    EXPECT_FALSE(shared.isShown());
    // Opened a second time, so that closing through PreviewPopovers is checked on a popover that
    // is really open.
    well->click();
    popovers.closeColorPopover();
    EXPECT_FALSE(shared.isShown());
    // The hook refers to the local list of calls, so it is replaced before that list goes out of
    // scope.
    KDPopoverViewController::setSchedulerForTesting({});
    DockableColorPanel::shared()->restorePlacement(undockedPanel());
}
