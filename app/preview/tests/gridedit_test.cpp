// The track grid popover through its real controls: modes, the docked colour panel, sliders, fields
// and check boxes, and what it sends back.
#include "common/hexstring.h"
#include "gridedit.h"
#include "previewediting_fixture.h"
#include "testsupport/sliderdrag.h"
#include "vtnodedata.h"
#include "widgets/sceneregistry.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

using namespace previewedittest;

namespace {

// Operates the track grid popover through its own buttons, boxes, sliders and docked colour panel,
// and checks the settings it sends back. A test typically stores settings on the theme's grid
// node, calls open, acts on a control and reads the recorded sends, which open also writes back to
// the node. Delayed calls go into a list instead of a timer, and runScheduled carries them out, so
// the state before and after the panel docks can both be examined. The colour panel is shared
// between tests, so its placement is restored after each. The last test enters through a click on
// the page and follows the change to the page's script and back through undo.
QString hexOf(const std::optional<Color> &c)
{
    return c ? HexString::getRGBAHexadecimalValue(*c).value_or(QStringLiteral("none"))
             : QStringLiteral("none");
}

// One call of onValueChange. The flag is false for values passed through during a drag and true
// for a value that is to stay.
struct Sent
{
    PlistDict settings;
    bool final;
};

// The popover pointer clears itself when the popover is deleted, but vc is a plain pointer into
// it. After a test deletes the popover, vc must not be used until open has set it again.
class GridEdit : public PreviewEditingFixture
{
protected:
    void SetUp() override
    {
        PreviewEditingFixture::SetUp();
        // The scheduler is set for the class, not for one popover, so it has to be in place before
        // any popover opens. The delay is kept with the call so that tests can check it.
        GridEditViewController::setSchedulerForTesting([this](int ms, QObject *, std::function<void()> call) {
            scheduled.push_back({ms, std::move(call)});
        });
        // The controller may be null if the base set-up stopped early; the assertion below then
        // reports the missing node.
        node = treeNodeForKeyPath(PreviewEditing::kGridKeyPath,
                                  controller ? controller->rootTreeNode() : nullptr);
        ASSERT_TRUE(node);
    }
    void TearDown() override
    {
        // Goes first, while the controller and the tab it was built on still exist. Deleting a
        // null pointer does nothing, so tests that never called open are covered.
        delete popover;
        // The recording function holds a pointer to this fixture, so it must not stay installed
        // after the test.
        GridEditViewController::setSchedulerForTesting({});
        // Asks for an existing panel only, so a test that never docked one does not create it
        // here.
        if (DockableColorPanel *panel = DockableColorPanel::existing())
            panel->restorePlacement(DockableColorPanel::Placement());
        PreviewEditingFixture::TearDown();
    }

    // Opens the popover over the node's settings, for a host of this version code; what it sends is
    // recorded and stored on the node, as the preview stores it.
    void open(int versionCode = 17)
    {
        // The registration lasts as long as this function. The popover must therefore be
        // constructed inside it to get its view controller from this factory, with the chosen
        // version code.
        SceneRegistry::Registration scene(QStringLiteral("GridEditViewController"),
                                          QStringLiteral("GridEditViewController"), [versionCode] {
                                              auto vc = std::make_unique<GridEditViewController>();
                                              // Copies the number, because the popover goes on
                                              // asking for it after open has returned.
                                              vc->hostVersionCode = [versionCode] {
                                                  return versionCode;
                                              };
                                              return vc;
                                          });
        popover = new GridEditPopover(controller->previewModel(), tab);
        vc = popover->gridEditVC();
        ASSERT_NE(vc, nullptr);
        // Set before the popover is shown, so that a value sent while it opens would be recorded
        // as well.
        popover->onValueChange = [this](const PlistDict &settings, bool final) {
            sent.push_back({settings, final});
            node->setTrackGridSettings(settings);
        };
        popover->showRelativeTo(QRect(100, 100, 100, 1), tab, Popover::MaxXEdge);
    }
    void runScheduled()
    {
        // The list is taken out before it is run, so a call that schedules another adds to a fresh
        // list rather than the one being walked; the new call waits for the next run. Clearing
        // afterwards gives the moved-from vector a definite state. The delays themselves are
        // ignored.
        auto calls = std::move(scheduled);
        scheduled.clear();
        for (auto &[ms, call] : calls)
            call();
    }
    // Looks without creating a panel, and demands this popover's content view, so a panel docked
    // elsewhere does not count.
    bool panelDocked() const
    {
        DockableColorPanel *panel = DockableColorPanel::existing();
        return panel && vc && panel->isDockedIn(vc->contentView);
    }

    std::shared_ptr<VTNodeData> node;
    QPointer<GridEditPopover> popover;
    GridEditViewController *vc = nullptr;
    std::vector<Sent> sent;
    std::vector<std::pair<int, std::function<void()>>> scheduled;
};

// Callers wrap each value themselves, which fixes its stored type: modes are qint64, opacities
// double, switches bool.
PlistDict settingsOf(std::initializer_list<std::pair<const char *, PlistValue>> entries)
{
    PlistDict d;
    for (const auto &[key, value] : entries)
        d.insert(QLatin1String(key), value);
    return d;
}

} // namespace

TEST_F(GridEdit, brightMode_docksThePanelAfter50ms_withTheModelsBackground_andSendsTheBrightColourOnly)
{
    node->setTrackGridSettings(settingsOf({{"TracksBackgroundMode", PlistValue(qint64(1))}}));
    controller->previewModel()->gridBackgroundColor = Color::srgb(0.2, 0.4, 0.6);
    open();
    EXPECT_TRUE(vc->brightRadioButton->isChecked());
    EXPECT_FALSE(vc->contentView->isHidden());
    EXPECT_TRUE(vc->backgroundEditParent->isHidden());
    ASSERT_FALSE(scheduled.empty());
    // Opening only asks for the docking; until the recorded call is run the panel stays where it
    // was.
    EXPECT_EQ(scheduled.front().first, 50);
    EXPECT_FALSE(panelDocked());
    runScheduled();
    ASSERT_TRUE(panelDocked());
    // The model's background in hex: 0.2, 0.4 and 0.6 of 255 are 51, 102 and 153, that is 33, 66
    // and 99, with full opacity as FF.
    EXPECT_EQ(hexOf(DockableColorPanel::shared()->color()), QStringLiteral("336699FF"));
    EXPECT_TRUE(sent.empty()); // docking is no change

    DockableColorPanel::shared()->setColor(Color::srgb(1, 0, 0));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].final);
    EXPECT_TRUE(sent[0].settings.contains(QStringLiteral("arrangeWorkspaceBrightColor")));
    // In bright mode a new colour must not put a dark colour into the settings.
    EXPECT_FALSE(sent[0].settings.contains(QStringLiteral("arrangeWorkspaceDarkColor")));
    EXPECT_EQ(hexOf(HexString::fromString(
                  sent[0].settings.value(QStringLiteral("arrangeWorkspaceBrightColor")).toString(), true)),
              QStringLiteral("FF0000FF"));
    EXPECT_EQ(sent[0].settings.value(QStringLiteral("TracksBackgroundMode")), PlistValue(qint64(1)));
}

TEST_F(GridEdit, dockedPanel_showsEveryFieldInsideThePopover_andTheRoomGoesWithThePanel)
{
    node->setTrackGridSettings(settingsOf({{"TracksBackgroundMode", PlistValue(qint64(0))}}));
    open();
    // Taken before the scheduled docking runs, as the height to compare the docked popover with.
    const QSize controlsOnly = popover->size();
    runScheduled();
    ASSERT_TRUE(panelDocked());
    DockableColorPanel *panel = DockableColorPanel::shared();
    EXPECT_GE(panel->width(), panel->minimumSizeHint().width());
    EXPECT_GE(panel->height(), panel->minimumSizeHint().height());
    // The colour's text field, the number fields and the alpha field lie wholly inside the popover.
    const QRect inside = popover->rect();
    // The search goes through all levels, so the line edits inside the spin boxes turn up among
    // the texts as well.
    const QList<QAbstractSpinBox *> numbers = panel->findChildren<QAbstractSpinBox *>();
    const QList<QLineEdit *> texts = panel->findChildren<QLineEdit *>();
    ASSERT_GE(numbers.size(), 7); // hue, saturation, value, red, green, blue, alpha
    ASSERT_FALSE(texts.isEmpty());
    QList<QWidget *> fields(numbers.begin(), numbers.end());
    fields.append(QList<QWidget *>(texts.begin(), texts.end()));
    for (QWidget *field : fields) {
        // Asks whether the field would show if the panel did, so fields the panel itself hides are
        // left out.
        if (!field->isVisibleTo(panel))
            continue;
        // mapTo needs the popover to be an ancestor of the field, which holds only while the panel
        // is docked.
        const QRect at(field->mapTo(popover, QPoint(0, 0)), field->size());
        EXPECT_TRUE(inside.contains(at))
            << field->metaObject()->className() << " at " << at.x() << "," << at.y() << " " << at.width()
            << "x" << at.height() << " in " << inside.width() << "x" << inside.height();
    }
    const int docked = popover->height();
    EXPECT_GT(docked, controlsOnly.height());

    // Custom mode puts the panel back, and the popover gives up the panel's room (keeping that of
    // the brightness row it shows instead).
    vc->customRadioButton->click();
    EXPECT_FALSE(panelDocked());
    // An upper limit: the docked height less the panel's smallest height, plus the brightness row
    // and 8 pixels of slack. With 700 docked, a panel of 400 and a row of 30, at most 338 would
    // pass.
    EXPECT_LE(popover->height(),
              docked - panel->minimumSizeHint().height() + vc->backgroundEditParent->height() + 8);
}

TEST_F(GridEdit, aModeAbove2_showsCustomAndSends2FromTheNode_butItselfFromTheUserDefault)
{
    struct Case
    {
        const char *what;
        bool onNode;
        qint64 sentMode;
    };
    const Case cases[] = {{"on the node", true, 2}, {"in the user default", false, 5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const PlistDict stored = settingsOf({{"TracksBackgroundMode", PlistValue(qint64(5))}});
        if (c.onNode) {
            node->setTrackGridSettings(stored);
        } else {
            // The node's settings must be absent for the user default to be read. The round before
            // has left some there, both from its set-up and from what the click sent.
            node->setTrackGridSettings(std::nullopt);
            windowtest::setDefault(QStringLiteral("trackGridSettings"), PlistValue(stored));
        }
        sent.clear();
        delete popover;
        open();
        EXPECT_TRUE(vc->customRadioButton->isChecked());
        // A check box sends the whole settings, so the mode goes along although nothing touched
        // it: a stored 5 leaves as 2 when it came from the node and as 5 when it came from the
        // default.
        vc->horizontalBlackChkBox->click();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].settings.value(QStringLiteral("TracksBackgroundMode")), PlistValue(c.sentMode));
        EXPECT_TRUE(sent[0].final);
    }
}

TEST_F(GridEdit, draggingASlider_sendsProvisionalValues_andOneFinalAtRelease)
{
    node->setTrackGridSettings(settingsOf(
        {{"TracksBackgroundMode", PlistValue(qint64(2))}, {"TracksGridHorizontalOpacity", PlistValue(0.1)}}));
    open();
    QSlider *slider = vc->horizontalSlider;
    // A fixed width gives the knob a known stretch to travel, whatever the layout made of the
    // slider.
    slider->resize(240, slider->height());
    sliderdrag::pressKnob(slider);
    EXPECT_TRUE(sent.empty()); // a press alone sends nothing
    for (int v : {30, 50, 70})
        sliderdrag::moveKnobTo(slider, v);
    sliderdrag::releaseKnob(slider);
    // At least one value from the drag and the one at release. The exact number is left open, as
    // it depends on how the moves are reported.
    ASSERT_GE(sent.size(), 2u);
    // Written as i + 1 < size because size is unsigned, and size - 1 would wrap round for an empty
    // list.
    for (size_t i = 0; i + 1 < sent.size(); ++i)
        EXPECT_FALSE(sent[i].final);
    EXPECT_TRUE(sent.back().final);
    // Repeats the division in float before widening, because the comparison is exact: 70 gives
    // about 0.69999999 this way, not the double 0.7.
    const float shown = float(slider->value()) / 100.0f;
    EXPECT_EQ(sent.back().settings.value(QStringLiteral("TracksGridHorizontalOpacity")),
              PlistValue(double(shown)));
    EXPECT_EQ(vc->horizontalEdit->text(), QString::number(slider->value()));
    // The knob is placed by pixels and may miss 70 by a little, so the test only asks that it went
    // past the second stop.
    EXPECT_GT(slider->value(), 50);
}

TEST_F(GridEdit, automaticGridLines_disableTheEightLineControls_butNotTheirCheckBox)
{
    node->setTrackGridSettings(settingsOf(
        {{"TracksBackgroundMode", PlistValue(qint64(2))}, {"TracksGridAutomatic", PlistValue(true)}}));
    open();
    for (QWidget *w : std::initializer_list<QWidget *>{
             vc->horizontalLabel, vc->horizontalSlider, vc->horizontalEdit, vc->horizontalBlackChkBox,
             vc->verticalLabel, vc->verticalSlider, vc->verticalEdit, vc->verticalBlackChkBox})
        EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
    EXPECT_TRUE(vc->automaticGridLinesChkBox->isEnabled());
    // The box starts checked, so this click turns the automatic lines off, which must free the
    // line controls again and send a single change.
    vc->automaticGridLinesChkBox->click();
    EXPECT_TRUE(vc->verticalSlider->isEnabled());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].settings.value(QStringLiteral("TracksGridAutomatic")), PlistValue(false));
}

TEST_F(GridEdit, choosingCustom_showsTheStoredBrightness_hidesTheColourArea_andPutsThePanelBack)
{
    node->setTrackGridSettings(settingsOf({{"TracksBackgroundMode", PlistValue(qint64(0))},
                                           {"TracksBackgroundCustomBrightness", PlistValue(0.37)}}));
    open();
    EXPECT_TRUE(vc->darkRadioButton->isChecked());
    // The panel has to be docked first, or the checks that choosing custom puts it back would
    // prove nothing.
    runScheduled();
    ASSERT_TRUE(panelDocked());
    vc->customRadioButton->click();
    EXPECT_TRUE(vc->customRadioButton->isChecked());
    EXPECT_FALSE(panelDocked());
    EXPECT_FALSE(DockableColorPanel::shared()->isVisible());
    // The stored 0.37 shows as 37 in both slider and field, although the popover was opened in
    // dark mode.
    EXPECT_EQ(vc->backgroundSlider->value(), 37);
    EXPECT_EQ(vc->backgroundEdit->text(), QStringLiteral("37"));
    EXPECT_TRUE(vc->contentView->isHidden());
    EXPECT_FALSE(vc->backgroundEditParent->isHidden());
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().settings.value(QStringLiteral("TracksBackgroundMode")), PlistValue(qint64(2)));
}

TEST_F(GridEdit, onAHostOfCode16_theDarkAndBrightModesDockNothing)
{
    node->setTrackGridSettings(settingsOf({{"TracksBackgroundMode", PlistValue(qint64(1))}}));
    open(16);
    EXPECT_TRUE(vc->brightRadioButton->isChecked());
    // An empty list shows that docking was not even asked for, neither on opening in bright mode
    // nor after the change to dark. With the code 17 that open uses otherwise, a call is
    // scheduled.
    EXPECT_TRUE(scheduled.empty());
    vc->darkRadioButton->click();
    EXPECT_TRUE(scheduled.empty());
    EXPECT_FALSE(panelDocked());
}

TEST_F(GridEdit, closingSavesTheTheme_andLaterActionsChangeNothing)
{
    node->setTrackGridSettings(settingsOf({{"TracksBackgroundMode", PlistValue(qint64(2))}}));
    open();
    // Reads the theme file afresh at each call and gives an empty array if it cannot be opened.
    const auto bytes = [this] {
        QFile f(themePath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Makes a change before closing, so that the saved file must differ from the one on disk.
    vc->verticalBlackChkBox->click();
    const QByteArray before = bytes();
    popover->performClose();
    EXPECT_NE(bytes(), before);
    EXPECT_TRUE(vc->isClosing);
    sent.clear();
    // The closed popover has not been deleted, so its controls can still be clicked; such actions
    // must send nothing.
    vc->horizontalBlackChkBox->click();
    vc->userAction(vc->verticalEdit);
    EXPECT_TRUE(sent.empty());

    // The Default theme is never saved.
    ASSERT_TRUE(controller->selectTheme(PreviewViewController::kDefaultThemeName));
    // The node is looked up again because the controller now shows another theme's tree, and the
    // old node belongs to the one before.
    node = treeNodeForKeyPath(PreviewEditing::kGridKeyPath, controller->rootTreeNode());
    delete popover;
    open();
    // The file of the theme edited before must stay as it is when a popover over the Default theme
    // closes.
    const QByteArray mine = bytes();
    popover->performClose();
    EXPECT_EQ(bytes(), mine);
}

// Stored values whose hundredfold lies outside the controls' range show as the nearest end.
TEST_F(GridEdit, storedValuesOutsideTheRange_showAsTheNearestEnd)
{
    struct Case
    {
        double stored;
        int shown;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The hundredfold is cut, not rounded: 0.999 gives 99.9 and shows 99. Then it is held between
    // 1 and 100: 0.004 gives 0.4, cut to 0 and raised to 1, while 3.0 gives 300 and shows 100. A
    // value that is not a number shows 100.
    const Case cases[] = {{0.37, 37},   {0.999, 99}, {1.0, 100},
                          {0.01, 1},    {0.004, 1},  {3.0, 100},
                          {-2.0, 1},    {inf, 100},  {-inf, 1},
                          {1e300, 100}, {-1e300, 1}, {std::numeric_limits<double>::quiet_NaN(), 100}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(GridEditViewController::percentShown(c.stored), c.shown);
    }
    // The same limits through the real controls: 3.0 shows as 100, -1.0 as 1 and 1e12 as 100.
    node->setTrackGridSettings(settingsOf({{"TracksBackgroundMode", PlistValue(qint64(2))},
                                           {"TracksGridHorizontalOpacity", PlistValue(3.0)},
                                           {"TracksGridVerticalOpacity", PlistValue(-1.0)},
                                           {"TracksBackgroundCustomBrightness", PlistValue(1e12)}}));
    open();
    EXPECT_EQ(vc->horizontalEdit->text(), QStringLiteral("100"));
    EXPECT_EQ(vc->horizontalSlider->value(), 100);
    EXPECT_EQ(vc->verticalEdit->text(), QStringLiteral("1"));
    EXPECT_EQ(vc->backgroundEdit->text(), QStringLiteral("100"));
}

// A click on a grid element of the page opens the popover for the theme's grid node.
TEST_F(GridEdit, aGridClick_opensThePopover_whoseChangesReachThePageWithUndo)
{
    node->setTrackGridSettings(settingsOf({{"TracksBackgroundMode", PlistValue(qint64(2))}}));
    // Must be set before the click is handled, because the click's data names only the grid
    // element and not where it was hit.
    editing->currentEventLocation = QPoint(200, 50);
    editing->handlePreviewClick(
        PlistDict{{QStringLiteral("Grid"), PlistValue(indexOf(QStringLiteral("Grid.vertical")))}});
    auto *shown = qobject_cast<GridEditPopover *>(editing->gridEditPopover.data());
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isShown());
    EXPECT_TRUE(shown->isDarkAppearance());
    // The anchor is a strip 100 wide and 1 high centred on the click: 200 less 50 gives 150 for
    // its left edge, turned into screen coordinates.
    EXPECT_EQ(shown->anchorOnScreen(), QRect(tab->mapToGlobal(QPoint(150, 50)), QSize(100, 1)));
    scripts.clear();
    event([&] { shown->gridEditVC()->verticalBlackChkBox->click(); });
    EXPECT_EQ(node->trackGridSettings()->value(QStringLiteral("TracksGridVerticalBlack")), PlistValue(true));
    EXPECT_EQ(countStartingWith(QStringLiteral("setVarColorValues(")), 1);
    undo.undo();
    // The settings stored at the start lacked this key, so undo has to take it out again rather
    // than set it to false.
    EXPECT_EQ(node->trackGridSettings()->value(QStringLiteral("TracksGridVerticalBlack")), PlistValue());
    // Undo also closes the popover, and the editing object lets go of it.
    EXPECT_EQ(editing->gridEditPopover, nullptr);
    EXPECT_FALSE(shown->isShown());
}
