// What the preview's popovers write into the theme file, and only that: a colour shown by docking
// the panel is no edit, each tab edits its own entry, a grid slider drag is one undo step, and the
// page never shows a colour the theme did not store.
#include "colorpanel/widgets/dockablecolorpanel.h"
#include "colorpickerpopover.h"
#include "common/hexstring.h"
#include "gridedit.h"
#include "kdpopoverviewcontroller.h"
#include "nstreenodeutility.h"
#include "previewediting_fixture.h"
#include "previewscripts.h"
#include "testsupport/sliderdrag.h"
#include "vtnodedata.h"

#include <QColorDialog>
#include <QComboBox>
#include <QSlider>

using namespace previewedittest;

namespace {

const QString kStrip = QStringLiteral("Colors.Mixer.ChannelStrip_BG");
const QString kStripTitle = QStringLiteral("AudioPlugin.stripBackgroundColor"); // its display name: "Strip"
const QString kRuler = QStringLiteral("Colors.Ruler.GradientTop");
const QString kRulerReference = QStringLiteral("AssetRef:Colors.Ruler.GradientTop");
const QString kTicks = QStringLiteral("Colors.Ruler.Ticks");
const QString kHeader = QStringLiteral("Colors.TrackHeader.GradientTop");
// The fader knob's colour shared by every track type, and the audio track's own.
const QString kFaderColour =
    QStringLiteral("AssetSets:Windows:Mixer:channel strip Components:Fader:Fader knob:Fader color");
const QString kAudioFaderColour = kFaderColour + QStringLiteral("?audio");
const QString kSharedFaderAudio = QStringLiteral("AudioPlugin.useSharedFader?audio");

class PopoverWrites : public PreviewEditingFixture
{
protected:
    std::vector<std::pair<QString, PlistValue>> themeValues() const override
    {
        return {{kStrip, PlistValue(editortest::srgb(10, 20, 30, 100))},
                {kStripTitle, PlistValue(editortest::srgb(40, 50, 60, 100))},
                {kRuler, PlistValue(editortest::srgb(16, 32, 48, 100))},
                {kTicks, PlistValue(kRulerReference)},
                {kHeader, PlistValue(editortest::srgb(70, 80, 90, 100))},
                {kFaderColour, PlistValue(editortest::srgb(66, 57, 65, 100))},
                {kAudioFaderColour, PlistValue(editortest::srgb(1, 2, 3, 100))},
                {kSharedFaderAudio, PlistValue(false)}};
    }

    void SetUp() override
    {
        PreviewEditingFixture::SetUp();
        KDPopoverViewController::setSchedulerForTesting(
            [this](int, QObject *, std::function<void()> call) { pending.push_back(std::move(call)); });
        GridEditViewController::setSchedulerForTesting([](int, QObject *, std::function<void()>) {});
        editing->currentEventLocation = QPoint(30, 40);
    }
    void TearDown() override
    {
        KDColorPickerPopover::shared().performClose();
        KDPopoverViewController::setSchedulerForTesting({});
        GridEditViewController::setSchedulerForTesting({});
        PreviewEditingFixture::TearDown();
    }

    void runDockings()
    {
        std::vector<std::function<void()>> due;
        due.swap(pending);
        for (auto &call : due)
            call();
    }
    KDPopoverViewController &vc() { return *KDColorPickerPopover::shared().contentViewController(); }
    // Chooses a tab as the user does, and lets the panel dock with its colour.
    void chooseTab(int index)
    {
        vc().tabPopupButton->setCurrentIndex(index);
        vc().tabPopupBtnDidChange();
        runDockings();
    }
    // A colour picked in the docked panel, as the user picks it.
    static void pickInPanel(const QColor &color)
    {
        QColorDialog *dialog = DockableColorPanel::shared()->findChild<QColorDialog *>();
        ASSERT_NE(dialog, nullptr);
        dialog->setCurrentColor(color);
    }
    PlistValue onDisk(const QString &keyPath) const
    {
        return nodeValueAtKeyPath(keyPath,
                                  NSTreeNodeUtility::sharedInstance().treeFromTheme(themePath).get());
    }

    std::vector<std::function<void()>> pending;
};

} // namespace

TEST_F(PopoverWrites, showingTheModelsColourOnTabChangesAndReopening_writesNothing)
{
    const PlistDict body{{QStringLiteral("Ruler"), PlistValue(indexOf(kRuler))},
                         {QStringLiteral("Ticks"), PlistValue(indexOf(kTicks))}};
    event([&] { editing->handlePreviewClick(body); });
    ASSERT_TRUE(KDColorPickerPopover::shared().isShown());
    runDockings();
    event([&] { chooseTab(1); }); // "Ticks", whose node refers to the ruler's colour
    event([&] { chooseTab(0); });
    event([&] { chooseTab(1); });
    KDColorPickerPopover::shared().performClose();
    event([&] { editing->handlePreviewClick(body); });
    runDockings();

    EXPECT_EQ(value(kTicks), PlistValue(kRulerReference)) << "the reference is kept";
    EXPECT_EQ(onDisk(kTicks), PlistValue(kRulerReference));
    EXPECT_EQ(onDisk(kRuler), PlistValue(editortest::srgb(16, 32, 48, 100)));
    EXPECT_FALSE(undo.canUndo()) << "no edit was made";
    EXPECT_EQ(countStartingWith(QStringLiteral("setVarColorValue(")), 0);

    // A colour the user picks is an edit (of the first tab's colour, shown again on reopening).
    event([&] { pickInPanel(QColor(255, 0, 0)); });
    EXPECT_EQ(onDisk(kRuler), PlistValue(editortest::srgb(255, 0, 0, 100)));
    EXPECT_EQ(onDisk(kTicks), PlistValue(kRulerReference));
    EXPECT_TRUE(undo.canUndo());
}

TEST_F(PopoverWrites, twoTabsOfOneTitle_eachEditTheirOwnColour)
{
    // The element key and the second colour's display name are both "Strip".
    const PlistDict body{{QStringLiteral("Strip"), PlistValue(indexOf(kStrip))},
                         {QStringLiteral("Title#usedefault"), PlistValue(indexOf(kStripTitle))}};
    event([&] { editing->handlePreviewClick(body); });
    runDockings();
    ASSERT_EQ(vc().tabPopupButton->count(), 2);
    EXPECT_EQ(vc().tabPopupButton->itemText(0), QStringLiteral("Strip"));
    EXPECT_EQ(vc().tabPopupButton->itemText(1), QStringLiteral("Strip"));

    const struct
    {
        int tab;
        QColor picked;
        QString written;
        QString untouched;
    } cases[] = {{1, QColor(0, 0, 255), kStripTitle, kStrip}, {0, QColor(0, 255, 0), kStrip, kStripTitle}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tab);
        const PlistValue other = onDisk(c.untouched);
        event([&] { chooseTab(c.tab); });
        EXPECT_EQ(HexString::hexadecimalValueOfAnNSColor(DockableColorPanel::shared()->color()),
                  HexString::hexadecimalValueOfAnNSColor(
                      *NSTreeNodeUtility::colorForKey(value(c.written), controller->rootTreeNode())))
            << "the panel shows the tab's own colour";
        event([&] { pickInPanel(c.picked); });
        EXPECT_EQ(onDisk(c.written),
                  PlistValue(editortest::srgb(c.picked.red(), c.picked.green(), c.picked.blue(), 100)));
        EXPECT_EQ(onDisk(c.untouched), other);
    }
}

// The fader of an audio strip, as the Mixer page's element reports it, switched to the shared style:
// the panel then edits the shared colour, on the page and in the file.
TEST_F(PopoverWrites, afterTheStyleSwitch_aPanelColourEditsTheHalfNowInUse)
{
    const PlistDict body{
        {QStringLiteral("Select Image"), PlistValue(QStringLiteral("SVGImages/mixer_fader?audio"))},
        {QStringLiteral("Fader"), PlistValue(indexOf(kAudioFaderColour))}};
    event([&] { editing->handlePreviewClick(body); });
    runDockings();
    ASSERT_EQ(vc().stylePopupButton->currentIndex(), 1) << "the audio track's own style is in use";

    vc().stylePopupButton->setCurrentIndex(0);
    event([&] { vc().stylePopupBtnDidChange(); });
    runDockings();
    EXPECT_EQ(onDisk(kSharedFaderAudio), PlistValue(true));
    ASSERT_GE(vc().tabPopupButton->count(), 1);
    scripts.clear();
    event([&] { pickInPanel(QColor(255, 0, 0)); });

    EXPECT_EQ(onDisk(kFaderColour), PlistValue(editortest::srgb(255, 0, 0, 100)));
    EXPECT_EQ(onDisk(kAudioFaderColour), PlistValue(editortest::srgb(1, 2, 3, 100)));
    EXPECT_TRUE(
        scripts.contains(previewscripts::setVarColorValue(indexOf(kFaderColour), QStringLiteral("FF0000FF"))))
        << scripts.join(QLatin1Char('\n')).toStdString();
}

// A track type's own fader colour, picked in the popover on that track type's style: the page and
// the file hold it alike.
TEST_F(PopoverWrites, aTrackTypesOwnColour_isStoredAsThePageShowsIt)
{
    const PlistDict body{
        {QStringLiteral("Select Image"), PlistValue(QStringLiteral("SVGImages/mixer_fader?audio"))},
        {QStringLiteral("Fader"), PlistValue(indexOf(kAudioFaderColour))}};
    event([&] { editing->handlePreviewClick(body); });
    runDockings();
    ASSERT_EQ(vc().tabPopupButton->count(), 1);
    scripts.clear();
    event([&] { pickInPanel(QColor(0, 0, 255)); });
    EXPECT_EQ(scripts, QStringList{previewscripts::setVarColorValue(indexOf(kAudioFaderColour),
                                                                    QStringLiteral("0000FFFF"))});
    EXPECT_EQ(onDisk(kAudioFaderColour), PlistValue(editortest::srgb(0, 0, 255, 100)));
    EXPECT_EQ(onDisk(kFaderColour), PlistValue(editortest::srgb(66, 57, 65, 100)));
}

// Every track type's own colour that the Mixer page offers is a node the installed host shows, so
// the model's write guard lets it be written.
TEST_F(PopoverWrites, everyTrackTypeColourThePageOffers_isShownOnTheHost)
{
    int colours = 0;
    QStringList hidden;
    std::function<void(const NSTreeNode *)> walk = [&](const NSTreeNode *node) {
        for (const NSTreeNode::Ptr &child : node->childNodes()) {
            walk(child.get());
            const std::shared_ptr<VTNodeData> &data = child->representedObject();
            const QString keyPath = data ? data->firstKeyPath().value_or(QString()) : QString();
            if (!child->isLeaf() || !keyPath.contains(QLatin1Char('?')) || !data->colorNameRef().isString() ||
                keyPath.startsWith(QLatin1String("SVGImages")))
                continue;
            ++colours;
            if (!NSTreeNodeUtility::sharedInstance().showNode(*data))
                hidden << keyPath;
        }
    };
    walk(controller->rootTreeNode());
    EXPECT_EQ(colours, 56); // seven track types, eight colours each
    EXPECT_TRUE(hidden.isEmpty()) << hidden.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PopoverWrites, aGridSliderDrag_isOneUndoStepBackToTheValueBeforeIt)
{
    const std::shared_ptr<VTNodeData> grid =
        treeNodeForKeyPath(PreviewEditing::kGridKeyPath, controller->rootTreeNode());
    ASSERT_TRUE(grid);
    PlistDict start{{QStringLiteral("TracksBackgroundMode"), PlistValue(qint64(2))},
                    {QStringLiteral("TracksGridAutomatic"), PlistValue(false)},
                    {QStringLiteral("TracksGridHorizontalOpacity"), PlistValue(0.5)}};
    grid->setTrackGridSettings(start);
    controller->previewModel()->saveTheme(false);
    const auto opacityOnDisk = [&] {
        const NSTreeNode::Ptr tree = NSTreeNodeUtility::sharedInstance().treeFromTheme(themePath);
        const std::shared_ptr<VTNodeData> node = treeNodeForKeyPath(PreviewEditing::kGridKeyPath, tree.get());
        const std::optional<PlistDict> settings = node ? node->trackGridSettings() : std::nullopt;
        return settings
                   ? qRound(settings->value(QStringLiteral("TracksGridHorizontalOpacity")).toDouble() * 100)
                   : -1;
    };
    ASSERT_EQ(opacityOnDisk(), 50);

    editing->handlePreviewClick(
        PlistDict{{QStringLiteral("Grid"), PlistValue(indexOf(QStringLiteral("Grid.horizontal")))}});
    auto *popover = qobject_cast<GridEditPopover *>(editing->gridEditPopover.data());
    ASSERT_NE(popover, nullptr);
    QSlider *slider = popover->gridEditVC()->horizontalSlider;
    // Each mouse event is an event of its own, as the user's drag is.
    event([&] { sliderdrag::pressKnob(slider); });
    for (const int v : {60, 70, 80})
        event([&] { sliderdrag::moveKnobTo(slider, v); });
    event([&] { sliderdrag::releaseKnob(slider); });
    popover->performClose(); // saves the theme
    ASSERT_EQ(opacityOnDisk(), 80);

    undo.undo();
    EXPECT_EQ(opacityOnDisk(), 50) << "one undo goes back to the value before the drag";
    EXPECT_FALSE(undo.canUndo());
    undo.redo();
    EXPECT_EQ(opacityOnDisk(), 80);
    EXPECT_FALSE(undo.canRedo());
}

// The page gets the colour the theme stored after the write: as it was asked for, with the floor the
// model put on it, or nothing when the model stored nothing.
TEST_F(PopoverWrites, theColourSentToThePage_isTheOneTheThemeStored)
{
    VarColorInfo entry;
    entry.varID = indexOf(kRuler);
    entry.keyPath = kRuler;
    entry.color = Color::srgb(1, 0, 0, 0);
    event([&] { editing->colorChanged(entry); });
    EXPECT_EQ(scripts,
              QStringList{previewscripts::setVarColorValue(entry.varID, QStringLiteral("FF000000"))});
    EXPECT_EQ(onDisk(kRuler), PlistValue(editortest::srgb(255, 0, 0, 0)));

    // The track header's colour never becomes fully transparent: the page shows the floor it got.
    scripts.clear();
    entry.varID = indexOf(kHeader);
    entry.keyPath = kHeader;
    event([&] { editing->colorChanged(entry); });
    EXPECT_EQ(scripts,
              QStringList{previewscripts::setVarColorValue(entry.varID, QStringLiteral("FF000003"))});

    scripts.clear();
    entry.varID = QStringLiteral("999999");
    entry.keyPath = QStringLiteral("Colors.NoSuchNode");
    event([&] { editing->colorChanged(entry); });
    EXPECT_TRUE(scripts.isEmpty()) << "nothing was stored, so the page is not told of a colour";
}
