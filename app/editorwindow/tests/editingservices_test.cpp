// The editor window's editing services: display modes, batch writes, option switches with their
// undo, the use-track-colour button and popover, the panels, menu validation and the swallowed key.
#include "colorlistutility.h"
#include "common/hexstring.h"
#include "editorpanels.h"
#include "foundation/undomanager.h"
#include "previewwindow.h"
#include "testsupport/editorfixture.h"
#include "testsupport/modalresponder.h"
#include "testsupport/windowfixture.h"
#include "usetrackcolorpopovervc.h"
#include "vtnodedata.h"
#include "widgets/sceneregistry.h"

#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

using namespace windowtest;

namespace {

const QString kStrip = QStringLiteral("Colors.Mixer.ChannelStrip_BG");
const QString kRuler = QStringLiteral("Colors.Ruler.GradientTop");
const QString kOpacity = QStringLiteral("AudioPlugin.UseTrackColor_ArrangeOpacity");
const QString kMixerOption = QStringLiteral("AudioPlugin.useTrackColorAsStripBackground");
const QString kArrangeOption = QStringLiteral("AudioPlugin.useTrackColorAsArrangeStripBackground");

// A missing or unreadable file gives an empty array, the same as an empty file.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs the controller inside a real PreviewWindow on a user theme written to disk. An edit can
// therefore be checked in three places: the node in the loaded tree, the theme file and the
// window's undo manager.
class EditingServices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure inside a helper only returns from that helper. The wrapper passes it on,
        // so SetUp() stops too.
        ASSERT_NO_FATAL_FAILURE(editortest::startWithStandinHost());
        // One node for each kind of value the tests need: a colour in each of two syntaxes, a
        // number and two booleans that start as false.
        path = writeUserTheme(QStringLiteral("Mine"),
                              {{kStrip, PlistValue(editortest::srgb(10, 20, 30, 100))},
                               {kRuler, PlistValue(QStringLiteral("sRGBByteColor:{16,32,48,255}"))},
                               {kOpacity, PlistValue(qint64(40))},
                               {kMixerOption, PlistValue(false)},
                               {kArrangeOption, PlistValue(false)}});
        auto controller = std::make_unique<PreviewViewController>(doubles.views());
        controller->setPermissionQuestions(permissions(true, true, true, true));
        window = std::make_unique<PreviewWindow>(std::move(controller));
        // The window owns the controller after the move; c is only a borrowed pointer and is
        // invalid once the window is reset.
        c = window->controller();
        c->selectTheme(QStringLiteral("Mine"));
        // An empty tree would make the later comparisons fail for the wrong reason, so the test
        // ends here if the theme did not load.
        ASSERT_FALSE(c->rootTreeNode()->childNodes().empty());
    }
    // The window and its controller go while the doubles they were built from still exist.
    void TearDown() override { window.reset(); }

    // Reads the loaded tree, not the file. A key path without a node gives a default PlistValue.
    PlistValue value(const QString &keyPath) const { return nodeValueAtKeyPath(keyPath, c->rootTreeNode()); }
    // Taken from the window, so it stays reachable while a test has detached the controller from
    // it.
    UndoManager &undo() const { return *window->undoManager(); }
    // The steps of one user event.
    template<typename F> void event(F &&f)
    {
        undo().beginUndoGrouping();
        f();
        undo().endUndoGrouping();
    }

    Doubles doubles;
    QString path;
    std::unique_ptr<PreviewWindow> window;
    PreviewViewController *c = nullptr;
};

} // namespace

TEST_F(EditingServices, switchingToTheTreeAndBack_isUndoneStepByStep)
{
    // Mode 1 shows the tree and mode 0 the preview. Each switch is an event of its own and
    // therefore an undo step of its own.
    event([&] { c->switchDisplayMode(1); });
    EXPECT_EQ(c->currentWindowType, 1);
    // The window is not shown in this test, so isVisible() would be false for both containers.
    // isHidden() tells which one was hidden explicitly.
    EXPECT_FALSE(c->treeTabContainer->isHidden());
    EXPECT_TRUE(c->previewContainer->isHidden());
    EXPECT_TRUE(doubles.logged("tree.reloadPreservingSelection"));
    EXPECT_EQ(PreviewViewController::imageNameOf(c->btnTreeDisplayTool),
              QStringLiteral("list display mode tool selected"));
    EXPECT_EQ(PreviewViewController::imageNameOf(c->btnVirtualDisplayTool),
              QStringLiteral("virtual display mode tool un selected"));
    event([&] { c->switchDisplayMode(0); });
    EXPECT_EQ(c->currentWindowType, 0);

    // The modes went 0, 1, 0. The first undo takes back the second switch and returns to 1, the
    // next one returns to 0.
    undo().undo();
    EXPECT_EQ(c->currentWindowType, 1);
    EXPECT_FALSE(c->treeTabContainer->isHidden());
    undo().undo();
    EXPECT_EQ(c->currentWindowType, 0);
    EXPECT_FALSE(c->previewContainer->isHidden());
    EXPECT_TRUE(c->treeTabContainer->isHidden());
}

TEST_F(EditingServices, aModeSwitchOffScreen_switchesWithoutUndo)
{
    // With empty views and no undo manager, the switch has to cope with null views and with having
    // nowhere to register a step.
    PreviewViewController offScreen{EditorViews{}};
    ASSERT_EQ(offScreen.undoManager(), nullptr);
    offScreen.switchDisplayMode(1);
    EXPECT_EQ(offScreen.currentWindowType, 1);
}

TEST_F(EditingServices, batchWithAColour_writesColourNodesInTheirOwnSyntax_leavesTheNumber_andSavesOnce)
{
    const QByteArray before = bytesOf(path);
    // The batch names two colours and a number. The colour goes to the first and the last key
    // path, and the number between them must neither change nor stop the batch.
    event([&] { c->applyColorValues({kStrip, kOpacity, kRuler}, Color::srgb(1.0, 0.0, 0.0, 1.0), true); });
    // The same red in two notations: full alpha is 100 in the first syntax and 255 in the byte
    // syntax.
    EXPECT_EQ(value(kStrip), PlistValue(editortest::srgb(255, 0, 0, 100)));
    EXPECT_EQ(value(kRuler), PlistValue(QStringLiteral("sRGBByteColor:{255,0,0,255}")));
    EXPECT_EQ(value(kOpacity), PlistValue(qint64(40)));
    EXPECT_NE(bytesOf(path), before);

    // One undo puts both colours back and saves again.
    undo().undo();
    EXPECT_EQ(value(kStrip), PlistValue(editortest::srgb(10, 20, 30, 100)));
    EXPECT_EQ(value(kRuler), PlistValue(QStringLiteral("sRGBByteColor:{16,32,48,255}")));
    // Parses the file into a second tree, which shows that the undo was saved and not just applied
    // in memory.
    const auto reread = NSTreeNodeUtility::sharedInstance().treeFromTheme(path);
    EXPECT_EQ(nodeValueAtKeyPath(kStrip, reread.get()), PlistValue(editortest::srgb(10, 20, 30, 100)));
}

TEST_F(EditingServices, undoAndRedoOfABatch_throughTheEditMenu_leaveTheFileAsTheTreeShows)
{
    const PlistValue before = PlistValue(editortest::srgb(10, 20, 30, 100));
    const PlistValue red = PlistValue(editortest::srgb(255, 0, 0, 100));
    // Reads the file again at each call. A file that cannot be loaded gives a default PlistValue,
    // which matches neither of the two colours.
    const auto inFile = [&] {
        const auto reread = NSTreeNodeUtility::sharedInstance().treeFromTheme(path);
        return reread ? nodeValueAtKeyPath(kStrip, reread.get()) : PlistValue();
    };
    event([&] { c->applyColorValues({kStrip}, Color::srgb(1.0, 0.0, 0.0, 1.0), true); });
    ASSERT_EQ(inFile(), red);
    // Twice round, so the redo of a redone step is checked too.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The menu actions are used here rather than the undo manager itself, because it is their
        // saving that the file comparison checks.
        c->UndoMenuAction();
        EXPECT_EQ(value(kStrip), before);
        EXPECT_EQ(inFile(), before);
        c->RedoMenuAction();
        EXPECT_EQ(value(kStrip), red);
        EXPECT_EQ(inFile(), red) << "the redone colour is saved";
    }
    // Nothing left to redo: the file stays as it is.
    ASSERT_TRUE(QFile::remove(path));
    c->RedoMenuAction();
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(EditingServices, batchValuesByKind_theThemeIsSavedEvenWhenNothingIsWritten)
{
    struct Case
    {
        const char *what;
        QString keyPath;
        PlistValue written;
        PlistValue expected;
    };
    const QString fader = QStringLiteral("SVGImages/mixer_fader");
    // A number is written into a number node, and text only below SVGImages. Text for a colour
    // node and a key path without a node change nothing. Each case has its own key path, so the
    // cases do not affect each other through the shared tree.
    const Case cases[] = {
        {"number into a number node", kOpacity, PlistValue(qint64(75)), PlistValue(qint64(75))},
        {"text into SVGImages", fader, PlistValue(QStringLiteral("dark")),
         PlistValue(QStringLiteral("dark"))},
        {"text outside SVGImages", kStrip, PlistValue(QStringLiteral("dark")),
         PlistValue(editortest::srgb(10, 20, 30, 100))},
        {"key path of no node", QStringLiteral("Colors.NoSuchPlace.Background"), PlistValue(qint64(1)),
         PlistValue()},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // When no node changes, a saved file could have the same bytes as before. Removing it
        // first makes the save visible in any case.
        ASSERT_TRUE(QFile::remove(path));
        event([&] { c->applyColorValues({k.keyPath}, k.written, true); });
        EXPECT_EQ(value(k.keyPath), k.expected);
        EXPECT_TRUE(QFileInfo::exists(path)); // written again
    }
}

TEST_F(EditingServices, batchWithoutKeyPaths_doesNothing_andWithoutValue_onlySaves)
{
    ASSERT_TRUE(QFile::remove(path));
    // An empty list returns before anything is registered or saved, so the removed file stays
    // away. The group that event() opens around it is empty and does not count as an undo step.
    event([&] { c->applyColorValues({}, PlistValue(qint64(1)), true); });
    EXPECT_FALSE(undo().canUndo());
    EXPECT_FALSE(QFileInfo::exists(path));
    // Without a value there is nothing to write or undo, but the theme is still saved and the file
    // comes back.
    event([&] { c->applyColorValues({kOpacity}, std::nullopt, false); });
    EXPECT_EQ(value(kOpacity), PlistValue(qint64(40)));
    EXPECT_FALSE(undo().canUndo());
    EXPECT_TRUE(QFileInfo::exists(path));
}

TEST_F(EditingServices, batchWrites_doNothingOffScreen)
{
    // Having no undo manager is what counts as off screen here. The colour must then stay as it
    // was, although the key path and the value are valid.
    c->setUndoManager(nullptr);
    c->applyColorValues({kStrip}, Color::srgb(1, 0, 0, 1), true);
    EXPECT_EQ(value(kStrip), PlistValue(editortest::srgb(10, 20, 30, 100)));
    // Attached again so that the window is torn down in the state SetUp() gave it.
    c->setUndoManager(window->undoManager());
}

TEST_F(EditingServices, undoingABatch_closesTheUseTrackColorPopover)
{
    // The scene can be found only while this object lives, so it has to stay in scope until the
    // popover has been opened.
    SceneRegistry::Registration scene(QStringLiteral("Preview"), QStringLiteral("UseTrackColorPopoverVC"),
                                      [] { return std::make_unique<UseTrackColorPopoverVC>(); });
    // The checks below use isVisible(), which is true only when the parents are shown as well.
    window->show();
    c->showUseTrackColorPopover();
    ASSERT_TRUE(c->useTrackColorPopover);
    // Closing may delete the popover. The QPointer then becomes null, and the last check accepts
    // either a deleted or a hidden one.
    QPointer<QWidget> popover = c->useTrackColorPopover;
    event([&] { c->applyColorValues({kStrip}, Color::srgb(0, 1, 0, 1), true); });
    // The batch itself leaves the popover open; it is the undo that closes it.
    EXPECT_TRUE(popover && popover->isVisible());
    undo().undo();
    EXPECT_FALSE(c->useTrackColorPopover);
    EXPECT_TRUE(!popover || !popover->isVisible());
}

TEST_F(EditingServices, optionSwitch_andItsUndo_bringBackTheOutlineOfTheMomentOfTheSwitch)
{
    RecordingTreeTab &tree = *doubles.tree;
    // The outline at the moment of the switch: one expanded path, scrolled to 220, row 4 selected.
    tree.expanded = {IndexPath{0, 1}};
    tree.origin = QPointF(0, 220);
    tree.selected = {4};
    const QByteArray before = bytesOf(path);
    event([&] { c->setOptionValue(true, kMixerOption); });
    EXPECT_EQ(value(kMixerOption), PlistValue(true));
    const QByteArray switched = bytesOf(path);
    EXPECT_NE(switched, before);
    // Switching the option does not refresh the button. The mixer option is on, yet the image
    // remains the one for both options off until updateUseTrackColorButton() runs.
    EXPECT_EQ(PreviewViewController::imageNameOf(c->useTrackColorBtn), QStringLiteral("use_track_color_off"));

    // The outline moves on before the undo.
    tree.expanded.clear();
    tree.origin = QPointF(0, 10);
    tree.selected = {9};
    // Emptied so that only the expansions made by the undo are counted.
    tree.expandedParents.clear();
    undo().undo();
    EXPECT_EQ(value(kMixerOption), PlistValue(false));
    EXPECT_NE(bytesOf(path), switched);
    ASSERT_EQ(tree.expandedParents.size(), 1u);
    // For the saved path {0, 1} the recorded parent is the first child of the root.
    EXPECT_EQ(tree.expandedParents[0], c->rootTreeNode()->childNodes()[0].get());
    // The position comes back from the switch, 220 and not the later 10. The selection differs:
    // row 9 of the time of the undo is kept, not row 4.
    EXPECT_EQ(tree.scrolledTo, QPointF(0, 220));
    EXPECT_EQ(tree.selectedAfter, QList<int>{9}); // the selection of the time of the undo
}

TEST_F(EditingServices, optionSwitches_thatAreRefused)
{
    struct Case
    {
        const char *what;
        QString keyPath;
        bool accepted;
    };
    // The shared fader is recognised in the middle of a longer key path, while the mixer option
    // with one letter added is refused.
    for (const Case &k : {Case{"shared fader anywhere", QStringLiteral("SVGImages.x.useSharedFader.y"), true},
                          Case{"shared panner", QStringLiteral("useSharedPannerKnob"), true},
                          Case{"another boolean", QStringLiteral("AudioPlugin.showSomething"), false},
                          Case{"near miss", kMixerOption + QStringLiteral("X"), false}}) {
        SCOPED_TRACE(k.what);
        // canUndo() is the sign that a switch was accepted, so a step left by an earlier case must
        // not be there to answer for this one.
        undo().removeAllActions();
        event([&] { c->setOptionValue(true, k.keyPath); });
        EXPECT_EQ(undo().canUndo(), k.accepted);
    }

    // The Default theme: nothing changes, no alert.
    testsupport::ModalResponder::current().alerts.clear();
    c->selectTheme(QStringLiteral("Default"));
    // Read after the theme was selected, because the value has to come from the tree of the
    // Default theme.
    const PlistValue before = value(kMixerOption);
    event([&] { c->setOptionValue(true, kMixerOption); });
    EXPECT_EQ(value(kMixerOption), before);
    EXPECT_FALSE(undo().canUndo());
    EXPECT_TRUE(testsupport::ModalResponder::current().alerts.empty());
}

TEST_F(EditingServices, useTrackColorButtonImage_byOptions)
{
    struct Case
    {
        bool arrange, mixer;
        const char *image;
    };
    // The four combinations of the two options, each with its own image.
    for (const Case &k :
         {Case{true, true, "use_track_color_on"}, Case{true, false, "use_track_color_arrange_on"},
          Case{false, true, "use_track_color_mixer_on"}, Case{false, false, "use_track_color_off"}}) {
        SCOPED_TRACE(k.image);
        event([&] {
            c->setOptionValue(k.arrange, kArrangeOption);
            c->setOptionValue(k.mixer, kMixerOption);
        });
        // Called by hand, since setOptionValue() leaves the image as it was.
        c->updateUseTrackColorButton();
        EXPECT_TRUE(c->useTrackColorBtn->isEnabled());
        EXPECT_EQ(PreviewViewController::imageNameOf(c->useTrackColorBtn), QString::fromLatin1(k.image));
    }
}

TEST_F(EditingServices, useTrackColorPopover_refusedForDefault_andNotShownForASceneOfAnotherClass)
{
    testsupport::ModalResponder::current().alerts.clear();
    c->selectTheme(QStringLiteral("Default"));
    c->showUseTrackColorPopover();
    // Fatal, because the next line takes the first alert by index.
    ASSERT_EQ(testsupport::ModalResponder::current().alerts.size(), 1u);
    const modal::AlertRequest &alert = testsupport::ModalResponder::current().alerts[0];
    EXPECT_EQ(alert.title, QStringLiteral("Editing not allowed!"));
    EXPECT_EQ(alert.firstButton, QStringLiteral("OK"));
    EXPECT_EQ(alert.secondButton, QString());
    EXPECT_EQ(alert.informativeText,
              QStringLiteral(
                  "Use track color cannot be used with the default theme, please select another theme."));
    EXPECT_FALSE(c->useTrackColorPopover);

    // Back to a theme that may be edited, so that the missing popovers below are due to the scene
    // and not to the refusal just tested.
    c->selectTheme(QStringLiteral("Mine"));
    {
        // The names are right but the factory makes a QLabel, so finding the scene is not enough:
        // the class of what it makes has to fit too. The registration ends with the block, which
        // leaves the last call without a scene.
        SceneRegistry::Registration label(QStringLiteral("Preview"), QStringLiteral("UseTrackColorPopoverVC"),
                                          [] { return std::make_unique<QLabel>(); });
        c->showUseTrackColorPopover();
        EXPECT_FALSE(c->useTrackColorPopover);
    }
    c->showUseTrackColorPopover(); // no scene at all
    EXPECT_FALSE(c->useTrackColorPopover);
}

TEST_F(EditingServices, useTrackColorPopover_getsTheModel_andItsChangesRefreshTheButton)
{
    // The factory gives the object away, so the test only watches it. The pointer becomes null if
    // the object is deleted.
    QPointer<UseTrackColorPopoverVC> made;
    SceneRegistry::Registration scene(QStringLiteral("Preview"), QStringLiteral("UseTrackColorPopoverVC"),
                                      [&] {
                                          auto vc = std::make_unique<UseTrackColorPopoverVC>();
                                          // The size is set before the object is handed over, and
                                          // the popover is expected to take it on: 180 by 90.
                                          vc->resize(180, 90);
                                          made = vc.get();
                                          return vc;
                                      });
    window->show();
    c->showUseTrackColorPopover();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->previewModel, c->previewModel());
    EXPECT_EQ(made->popover, c->useTrackColorPopover);
    EXPECT_EQ(c->useTrackColorPopover->size(), QSize(180, 90));
    // front() below is the first entry after this point, so calls logged while the popover opened
    // must be gone.
    doubles.log.clear();
    event([&] { c->setOptionValue(true, kArrangeOption); });
    // Called directly in place of a click in the popover. It is this call that refreshes the
    // button after the option was switched.
    made->onValueChange();
    EXPECT_EQ(doubles.log.front(), "preview.pushTrackOpacityValues");
    EXPECT_EQ(PreviewViewController::imageNameOf(c->useTrackColorBtn),
              QStringLiteral("use_track_color_arrange_on"));
    c->useTrackColorPopover->close();
}

namespace {

// A panel that only remembers the model it is given, which shows whether the controller hands one
// to a PreviewModelConsumer. Q_OBJECT in a .cpp file needs the generated .moc include at the end
// of that file.
class SettingsViewController final : public QWidget, public PreviewModelConsumer
{
    Q_OBJECT
public:
    PreviewModel *model = nullptr;
    void setPreviewModel(PreviewModel *m) override { model = m; }
};

} // namespace

TEST_F(EditingServices, panels_areEmbeddedOnlyWhenTheSceneIsOfTheExpectedClass)
{
    QPointer<SettingsViewController> settings;
    {
        // The names match but the widget is a QLabel, so the container must stay hidden. The block
        // ends this registration before the right class is registered under the same names.
        SceneRegistry::Registration wrong(QStringLiteral("Settings"),
                                          QStringLiteral("SettingsViewController"),
                                          [] { return std::make_unique<QLabel>(); });
        c->showSettingsDialog();
        EXPECT_TRUE(c->childViewContainerView->isHidden());
    }
    SceneRegistry::Registration right(QStringLiteral("Settings"), QStringLiteral("SettingsViewController"),
                                      [&] {
                                          auto s = std::make_unique<SettingsViewController>();
                                          settings = s.get();
                                          return s;
                                      });
    c->showSettingsDialog();
    ASSERT_TRUE(settings);
    EXPECT_FALSE(c->childViewContainerView->isHidden());
    // Becoming a child of the container is what embeds the panel and also hands it over for
    // deletion. Zero margins let it fill the whole area.
    EXPECT_EQ(settings->parentWidget(), c->childViewContainerView);
    EXPECT_EQ(settings->model, c->previewModel());
    EXPECT_EQ(c->childViewContainerView->layout()->contentsMargins(), QMargins());

    // A scene of the expected storyboard but another class: not shown.
    SceneRegistry::Registration restore(QStringLiteral("ThemeSelectionViewController"),
                                        QStringLiteral("ThemeSelectionViewController"),
                                        [] { return std::make_unique<SettingsViewController>(); });
    // The container is already visible with the settings panel inside, so isHidden() would say
    // nothing here. An unchanged number of layout items shows that no panel was added.
    const int children = c->childViewContainerView->layout()->count();
    c->showRestoreThemeDialog();
    EXPECT_EQ(c->childViewContainerView->layout()->count(), children);
}

TEST_F(EditingServices, menuValidation)
{
    struct Case
    {
        const char *what;
        const char *theme;
        bool store;
        bool rowSelected;
        bool leaf;
        int hostCode;
        const char *action;
        bool enabled;
    };
    RecordingTreeTab &tree = *doubles.tree;
    // Each row sets up one state and asks about one action. The host code decides only the restore
    // action, with the limit between 16 and 17. The last row shows that an action the controller
    // does not know stays enabled, even with the Default theme and the store flag set.
    const Case cases[] = {
        {"export, user", "Mine", false, false, false, 17, "ExportTheme:", true},
        {"export, store", "Mine", true, false, false, 17, "ExportTheme:", false},
        {"export, default", "Default", false, false, false, 17, "ExportTheme:", false},
        {"import, store", "Mine", true, false, false, 17, "ImportTheme:", true},
        {"expand, no row", "Mine", false, false, false, 17, "ExpandSelectedNode:", false},
        {"collapse, a row", "Mine", false, true, false, 17, "CollapseSelectedNode:", true},
        {"revert, default", "Default", false, true, true, 17, "RevertToDefault:", false},
        {"revert, user", "Mine", false, true, true, 17, "RevertToDefault:", true},
        {"restore, code 16", "Mine", false, false, false, 16, "forceRestoreLogicProResources:", false},
        {"restore, code 17", "Mine", false, false, false, 17, "forceRestoreLogicProResources:", true},
        {"copy, container", "Mine", false, true, false, 17, "copy:", false},
        {"copy, leaf", "Mine", false, true, true, 17, "copy:", true},
        {"paste, container", "Mine", false, true, false, 17, "paste:", false},
        {"paste, leaf", "Mine", false, true, true, 17, "paste:", true},
        {"paste, leaf, default", "Default", false, true, true, 17, "paste:", false},
        {"undo, nothing", "Mine", false, false, false, 17, "UndoMenuAction:", false},
        {"anything else", "Default", true, false, false, 0, "performClose:", true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // The store flag is dropped before the theme changes and set afterwards, so the value of
        // the previous case does not take part in the selection.
        c->setStoreThemeSelected(false);
        c->selectTheme(QString::fromLatin1(k.theme));
        c->setStoreThemeSelected(k.store);
        c->setHostVersionCode([code = k.hostCode] { return code; });
        // Looked up again in each round, because selecting a theme can replace the tree and its
        // nodes.
        NSTreeNode *container = c->rootTreeNode()->childNodes()[0].get();
        NSTreeNode *leaf = container;
        // Follows the first child down to a leaf; this relies on a node that is not a leaf having
        // at least one child.
        while (!leaf->isLeaf())
            leaf = leaf->childNodes()[0].get();
        // The outline has a single row, so row 0 is either the leaf or the container, as the case
        // asks.
        tree.rows = {k.leaf ? leaf : container};
        tree.selected = k.rowSelected ? QList<int>{0} : QList<int>{};
        EXPECT_EQ(c->validateMenuItem(QString::fromLatin1(k.action)), k.enabled);
    }
}

TEST_F(EditingServices, undoMenuItems_followTheUndoManager)
{
    EXPECT_FALSE(c->validateMenuItem(QStringLiteral("UndoMenuAction:")));
    // Any undoable step would do; a mode switch needs no theme data. Redo stays disabled until
    // that step has been undone.
    event([&] { c->switchDisplayMode(1); });
    EXPECT_TRUE(c->validateMenuItem(QStringLiteral("UndoMenuAction:")));
    EXPECT_FALSE(c->validateMenuItem(QStringLiteral("RedoMenuAction:")));
    undo().undo();
    EXPECT_TRUE(c->validateMenuItem(QStringLiteral("RedoMenuAction:")));
    // The window's manager still has a step to redo. The item is disabled because the controller
    // no longer has a manager to ask.
    c->setUndoManager(nullptr);
    EXPECT_FALSE(c->validateMenuItem(QStringLiteral("RedoMenuAction:")));
    c->setUndoManager(window->undoManager());
}

TEST_F(EditingServices, commandE_isSwallowed_commandShiftE_isPassedOn)
{
    struct Case
    {
        Qt::KeyboardModifiers modifiers;
        int key;
        bool swallowed;
    };
    // Qt reports the Command key of macOS as ControlModifier, so these cases stand for Command-E,
    // Command-Shift-E, E alone and Command-R.
    for (const Case &k :
         {Case{Qt::ControlModifier, Qt::Key_E, true},
          Case{Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_E, false},
          Case{Qt::NoModifier, Qt::Key_E, false}, Case{Qt::ControlModifier, Qt::Key_R, false}}) {
        SCOPED_TRACE(k.key);
        // The event is not sent through Qt but given straight to keyDown(), whose result says
        // whether the key was swallowed.
        QKeyEvent event(QEvent::KeyPress, k.key, k.modifiers);
        EXPECT_EQ(c->keyDown(&event), k.swallowed);
    }
}

#include "editingservices_test.moc"
