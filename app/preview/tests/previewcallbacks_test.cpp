// What the preview's popovers' reports do: the page scripts sent at once, the theme writes and
// their undo steps.
#include "colorlist.h"
#include "colorlistutility.h"
#include "colorpickerpopover.h"
#include "common/hexstring.h"
#include "foundation/bundle.h"
#include "nstreenodeutility.h"
#include "previewediting_fixture.h"
#include "previewscripts.h"
#include "sliderpopover.h"
#include "vtnodedata.h"
#include "widgets/popover.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <mutex>
#include <sys/resource.h>

using namespace previewedittest;

namespace {

// Theme key paths used by the tests below. Each opacity key goes with one option key: a switch
// reported for kArrangeOpacity lands in kArrangeOption, and one reported for kAuxOpacity lands in
// kMixerOption.
const QString kStrip = QStringLiteral("Colors.Mixer.ChannelStrip_BG");
const QString kRuler = QStringLiteral("Colors.Ruler.GradientTop");
const QString kAuxSelected = QStringLiteral("MixerChannelStripBackground/MixerChannelStripBG_Selected_Aux");
const QString kAuxOpacity = QStringLiteral("AudioPlugin.UseTrackColor_MixerAuxHighlightedOpacity");
const QString kArrangeOpacity = QStringLiteral("AudioPlugin.UseTrackColor_ArrangeOpacity");
const QString kMixerOption = QStringLiteral("AudioPlugin.useTrackColorAsStripBackground");
const QString kArrangeOption = QStringLiteral("AudioPlugin.useTrackColorAsArrangeStripBackground");
const QString kFader = QStringLiteral("SVGImages/mixer_fader");
const QString kFaderSel = QStringLiteral("SVGImages/mixer_fader_sel");
const QString kEmptyMap = QStringLiteral("   setVarColorValues(\"e30=\");"); // Base64 of "{}"

// Gives "none" both for a missing colour and for one without a hex form, so callers can compare
// strings without opening an empty optional. Two missing colours therefore compare equal, and a
// test that relies on a real colour has to rule out "none" first.
QString hexOf(const std::optional<Color> &c)
{
    return c ? HexString::getRGBAHexadecimalValue(*c).value_or(QStringLiteral("none"))
             : QStringLiteral("none");
}

// Fixture for calling the handlers of `editing` directly, with the reports a popover would send. A
// test wraps such a call in event(), then compares the collected `scripts`, the theme's values and
// the undo stack with what it expects.
class PreviewCallbacks : public PreviewEditingFixture
{
protected:
    // The start values are chosen so that a wrong write shows. The two track colour options start
    // opposite to each other, the two opacities differ (35 and 20), and the two colours use
    // different notations, which lets a test check that an edit keeps the notation of its entry.
    std::vector<std::pair<QString, PlistValue>> themeValues() const override
    {
        return {{kStrip, PlistValue(editortest::srgb(10, 20, 30, 100))},
                {kRuler, PlistValue(QStringLiteral("sRGBByteColor:{16,32,48,255}"))},
                {kAuxOpacity, PlistValue(qint64(35))},
                {kArrangeOpacity, PlistValue(qint64(20))},
                {kMixerOption, PlistValue(true)},
                {kArrangeOption, PlistValue(false)},
                {kFader, PlistValue(QStringLiteral("classic"))},
                {kFaderSel, PlistValue(QStringLiteral("classic"))}};
    }

    // The colour popover is one shared object that outlives a single test, so it is closed before
    // the base fixture takes down what it was shown on.
    void TearDown() override
    {
        KDColorPickerPopover::shared().performClose();
        PreviewEditingFixture::TearDown();
    }

    // Builds the expected script from the theme as it is at the moment of the call. Call it after
    // the change under test and before any undo, or it describes another state.
    QString mixerPush() const
    {
        CssVariables map;
        mixerTrackColorVariables(map, controller->rootTreeNode(),
                                 controller->previewModel()->colorPaletteColorCollection);
        return previewscripts::setVarColorValues(previewscripts::encodeVariableMap(map));
    }
    // The Arrange counterpart of mixerPush(), with the same dependence on the current values of
    // the open theme.
    QString arrangePush() const
    {
        CssVariables map;
        arrangeTrackColorVariables(map, controller->rootTreeNode(),
                                   controller->previewModel()->colorPaletteColorCollection);
        return previewscripts::setVarColorValues(previewscripts::encodeVariableMap(map));
    }
    // Undoes until nothing is left and returns the number of steps, so a test can check how writes
    // were grouped. It also brings the theme back to its start values for the next case of a loop.
    int undoAll()
    {
        int steps = 0;
        while (undo.canUndo()) {
            undo.undo();
            ++steps;
        }
        return steps;
    }
};

} // namespace

TEST_F(PreviewCallbacks, eachSliderValue_sendsOneScriptAndRegistersOneUndoStep)
{
    for (int v : {80, 60, 40})
        event([&] { editing->sliderValueChanged(v, kAuxOpacity); });
    EXPECT_EQ(value(kAuxOpacity), PlistValue(qint64(40)));
    ASSERT_EQ(scripts.size(), 3);
    // The opacity is still 40 here, so mixerPush() describes the state after the last of the three
    // values.
    EXPECT_EQ(scripts.last(), mixerPush());
    // Without this line the comparison above would also pass if both sides were built from an
    // empty map.
    EXPECT_NE(scripts.last(), kEmptyMap);

    // The steps run backwards through the slider's values: 40 to 60, then 80, then the stored 35,
    // after which nothing is left to undo.
    undo.undo();
    EXPECT_EQ(value(kAuxOpacity), PlistValue(qint64(60)));
    undo.undo();
    undo.undo();
    EXPECT_EQ(value(kAuxOpacity), PlistValue(qint64(35)));
    EXPECT_FALSE(undo.canUndo());

    // The slider's push names the Mixer values only for a Mixer key.
    scripts.clear();
    event([&] { editing->sliderValueChanged(70, kArrangeOpacity); });
    // This key belongs to neither the Mixer nor the Arrange opacities, yet a script is still sent,
    // carrying an empty map.
    event([&] { editing->sliderValueChanged(10, QStringLiteral("AudioPlugin.UseTrackColor_Other")); });
    EXPECT_EQ(scripts, (QStringList{arrangePush(), kEmptyMap}));
}

TEST_F(PreviewCallbacks, theSliderSwitch_setsTheListsOption_closesThePopover_andPushesTheOpacities)
{
    auto *popover = new Popover(tab);
    // Closing may destroy this popover, so the check after the switch goes through a QPointer and
    // accepts either outcome, gone or merely hidden.
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->showRelativeTo(QRect(10, 10, 50, 1), tab, Popover::MaxXEdge);
    ASSERT_TRUE(popover->isShown());
    const QPointer<Popover> watched(popover);
    event([&] { editing->sliderUseTrackColorChanged(true, kArrangeOpacity, popover); });
    // The opacity key decides which option is switched: the Arrange option goes from false to true
    // while the Mixer option keeps its value.
    EXPECT_EQ(value(kArrangeOption), PlistValue(true));
    EXPECT_EQ(value(kMixerOption), PlistValue(true));
    EXPECT_TRUE(!watched || !watched->isShown());
    EXPECT_EQ(scripts, QStringList{arrangePush()});
    EXPECT_EQ(PreviewViewController::imageNameOf(controller->useTrackColorBtn),
              QStringLiteral("use_track_color_on"));

    scripts.clear();
    // The switch can also be reported without a popover to close.
    event([&] { editing->sliderUseTrackColorChanged(false, kAuxOpacity, nullptr); });
    EXPECT_EQ(value(kMixerOption), PlistValue(false));
    EXPECT_EQ(scripts, QStringList{mixerPush()});
    // One step for each switch. Undoing both returns the Arrange option to false and the Mixer
    // option to true.
    EXPECT_EQ(undoAll(), 2);
    EXPECT_EQ(value(kArrangeOption), PlistValue(false));
    EXPECT_EQ(value(kMixerOption), PlistValue(true));
}

TEST_F(PreviewCallbacks, aColourChange_writesAndSendsTheHalfInUse)
{
    struct Case
    {
        const char *what;
        bool shared;
        QString written, untouched, variable;
        PlistValue expected;
    };
    // `written` and `variable` belong to the half in use, `untouched` to the other. The ruler's
    // expected value stays in the byte notation it was stored in, while the strip's stays in the
    // srgb form.
    const Case cases[] = {
        {"plain half", false, kStrip, kRuler, QStringLiteral("11"),
         PlistValue(editortest::srgb(0, 255, 0, 100))},
        {"shared half", true, kRuler, kStrip, QStringLiteral("22"),
         PlistValue(QStringLiteral("sRGBByteColor:{0,255,0,255}"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        scripts.clear();
        VarColorInfo entry;
        entry.title = QStringLiteral("Background");
        entry.varID = QStringLiteral("11");
        entry.keyPath = kStrip;
        entry.sharedVarID = QStringLiteral("22");
        entry.sharedKeyPath = kRuler;
        // The half in use gets green and the other half red. If the handler took the wrong colour
        // the script would hold FF0000FF, and if it took the wrong variable it would name the
        // other number.
        entry.useSharedStyle = c.shared;
        (c.shared ? entry.sharedColor : entry.color) = Color::srgb(0, 1, 0);
        (c.shared ? entry.color : entry.sharedColor) = Color::srgb(1, 0, 0);
        const PlistValue before = value(c.untouched);
        const PlistValue old = value(c.written);
        event([&] { editing->colorChanged(entry); });
        EXPECT_EQ(scripts,
                  QStringList{previewscripts::setVarColorValue(c.variable, QStringLiteral("00FF00FF"))});
        EXPECT_EQ(value(c.written), c.expected);
        EXPECT_EQ(value(c.untouched), before);
        // One edit is one step, and undoing it here also gives the next case the original colours.
        EXPECT_EQ(undoAll(), 1);
        EXPECT_EQ(value(c.written), old);
    }
}

TEST_F(PreviewCallbacks, aFaderSymbol_isWrittenToBothSiblingsInOneUndoStep)
{
    struct Case
    {
        const char *what;
        QString keyPath;
        bool shared;
        QString symbol, sharedSymbol, written;
    };
    // The template pages of both faders, so that the symbols stay when the page is told of them.
    QStringList pages;
    // Makes four pages, such as SVGImages/mixer_fader/dark.html, so both symbols used below exist
    // for the normal fader and for the selected one.
    for (const QString &image : {kFader, kFaderSel}) {
        for (const char *symbol : {"dark", "brushed"})
            pages << image + QLatin1Char('/') + QLatin1String(symbol) + QStringLiteral(".html");
    }
    const PagesBundle bundle(pages);
    ASSERT_TRUE(bundle.isValid());
    const PlistValue initial = value(kFader), initialSel = value(kFaderSel);
    // Whichever fader the entry names, both siblings must end up with the same symbol. With the
    // shared style in use, sharedSymbol is the one written: the last case asks for "dark" in
    // `symbol` but expects "brushed".
    const Case cases[] = {
        {"plain", kFader, false, QStringLiteral("dark"), QStringLiteral("brushed"), QStringLiteral("dark")},
        {"from the selected fader", kFaderSel, false, QStringLiteral("dark"), QString(),
         QStringLiteral("dark")},
        {"shared style in use", kFader + QStringLiteral("?aux"), true, QStringLiteral("dark"),
         QStringLiteral("brushed"), QStringLiteral("brushed")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        scripts.clear();
        VarColorInfo entry;
        entry.keyPath = c.keyPath;
        entry.symbol = c.symbol;
        entry.useSharedStyle = c.shared;
        entry.sharedKeyPath = kFader;
        entry.sharedSymbol = c.sharedSymbol;
        event([&] { editing->symbolChanged(entry); });
        EXPECT_EQ(value(kFader), PlistValue(c.written));
        EXPECT_EQ(value(kFaderSel), PlistValue(c.written));
        // Two nodes are written, but the page is told once and a single undo restores both.
        EXPECT_EQ(countStartingWith(QStringLiteral("updateSymbols(")), 1);
        EXPECT_EQ(undoAll(), 1);
        EXPECT_EQ(value(kFader), initial);
        EXPECT_EQ(value(kFaderSel), initialSel);
    }
}

// A symbol of an image made of part pages names a folder to list: only a plain name is used.
TEST_F(PreviewCallbacks, aPartPageSymbol_listsItsFolder_onlyWhenItIsOnePlainName)
{
    // The selected fader gets a "dark" folder too, so the case "../mixer_fader_sel/dark" names a
    // folder that really exists. Its refusal then comes from the form of the name and not from a
    // missing folder.
    const PagesBundle bundle({QStringLiteral("SVGImages/mixer_fader/dark/knob.html"),
                              QStringLiteral("SVGImages/mixer_fader/dark/PreviewImage.html"),
                              QStringLiteral("SVGImages/mixer_fader_sel/dark/knob.html")});
    ASSERT_TRUE(bundle.isValid());

    struct Case
    {
        const char *symbol;
        bool written;
    };
    // "dark/../dark" leads to the same folder as "dark" and is still refused, because the name
    // itself is judged and not the place it resolves to.
    const Case cases[] = {
        {"dark", true}, {"../mixer_fader_sel/dark", false}, {"dark/../dark", false}, {"/dark", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.symbol);
        scripts.clear();
        VarColorInfo entry;
        entry.keyPath = kFader + QStringLiteral("#knob");
        entry.symbol = QLatin1String(c.symbol);
        event([&] { editing->symbolChanged(entry); });
        // A refused symbol leaves no trace: no undo step and no script to the page.
        EXPECT_EQ(undo.canUndo(), c.written);
        EXPECT_EQ(countStartingWith(QStringLiteral("updateSymbols(")), c.written ? 1 : 0);
        undoAll();
    }
}

TEST_F(PreviewCallbacks, undoingAGridChange_closesTheGridPopoverAndSendsTheEarlierVariables_redoAppliesAgain)
{
    const std::shared_ptr<VTNodeData> node =
        treeNodeForKeyPath(PreviewEditing::kGridKeyPath, controller->rootTreeNode());
    ASSERT_TRUE(node);
    // This is an optional, so the comparisons after an undo also hold for a node that had no grid
    // settings at the start.
    const std::optional<PlistDict> old = node->trackGridSettings();
    // Derives the expected script from the node's current settings. It is called once before and
    // once after the change, and the two results serve as references for the undo and redo steps.
    const auto gridScript = [&] {
        const TrackGridColors colors = readTrackGridSettings(node.get());
        CssVariables map;
        gridCSSVariables(map, colors.background, colors.horizontal, colors.vertical);
        return previewscripts::setVarColorValues(previewscripts::encodeVariableMap(map));
    };
    const QString before = gridScript();
    const PlistDict settings{{QStringLiteral("TracksBackgroundMode"), PlistValue(qint64(2))},
                             {QStringLiteral("TracksBackgroundCustomBrightness"), PlistValue(0.25)},
                             {QStringLiteral("TracksGridHorizontalOpacity"), PlistValue(0.5)},
                             {QStringLiteral("TracksGridVerticalOpacity"), PlistValue(0.75)},
                             {QStringLiteral("TracksGridAutomatic"), PlistValue(false)},
                             {QStringLiteral("TracksGridHorizontalBlack"), PlistValue(true)},
                             {QStringLiteral("TracksGridVerticalBlack"), PlistValue(false)}};

    auto *popover = new Popover(tab);
    popover->showRelativeTo(QRect(10, 10, 100, 1), tab, Popover::MaxXEdge);
    // Registers the popover as the open grid editor. Undo has to close this one and clear the
    // pointer, whereas applying a change leaves it open.
    editing->gridEditPopover = popover;
    event([&] { editing->applyTrackGridSettings(node, settings, true); });
    EXPECT_EQ(node->trackGridSettings(), settings);
    const QString after = gridScript();
    // If both states gave the same script, the checks after undo and redo could not tell them
    // apart.
    ASSERT_NE(after, before);
    EXPECT_EQ(scripts, QStringList{after});
    EXPECT_TRUE(popover->isShown()); // a change made in the popover leaves it open

    scripts.clear();
    undo.undo();
    EXPECT_EQ(node->trackGridSettings(), old);
    EXPECT_EQ(scripts, QStringList{before});
    EXPECT_FALSE(popover->isShown());
    EXPECT_EQ(editing->gridEditPopover, nullptr);

    scripts.clear();
    undo.redo();
    EXPECT_EQ(node->trackGridSettings(), settings);
    EXPECT_EQ(scripts, QStringList{after});
    undo.undo(); // and undo again: the steps alternate
    EXPECT_EQ(node->trackGridSettings(), old);
    delete popover;
}

TEST_F(PreviewCallbacks, applyDefault_copiesTheDefaultThemesColour_withOneUndoStep)
{
    const NSTreeNode::Ptr defaults = NSTreeNodeUtility::sharedInstance().defaultTree();
    ASSERT_TRUE(defaults);
    NSTreeNodeUtility::reloadColorForTheme(defaults.get());
    // Hex text lets the two themes' colours be compared whatever notation each entry is stored in.
    const QString defaultHex =
        hexOf(NSTreeNodeUtility::colorForKey(nodeValueAtKeyPath(kStrip, defaults.get()), defaults.get()));
    // 0A141EFF is the open theme's own colour, 10, 20, 30 at full opacity. If the default were the
    // same, a copy could not be told from doing nothing.
    ASSERT_NE(defaultHex, QStringLiteral("0A141EFF"));
    ASSERT_NE(defaultHex, QStringLiteral("none"));

    VarColorInfo entry;
    entry.title = QStringLiteral("Background");
    entry.varID = indexOf(kStrip);
    entry.keyPath = kStrip;
    entry.color = Color::srgb(10 / 255.0, 20 / 255.0, 30 / 255.0);
    event([&] { editing->applyDefaultColor(entry); });
    // The handler updates the caller's entry as well as the theme and the page, so all three must
    // agree on the default colour.
    EXPECT_EQ(hexOf(entry.color), defaultHex);
    EXPECT_EQ(hexOf(NSTreeNodeUtility::colorForKey(value(kStrip), controller->rootTreeNode())), defaultHex);
    EXPECT_EQ(scripts, QStringList{previewscripts::setVarColorValue(entry.varID, defaultHex)});
    EXPECT_EQ(undoAll(), 1);
    EXPECT_EQ(value(kStrip), PlistValue(editortest::srgb(10, 20, 30, 100)));
}

TEST_F(PreviewCallbacks, applyDefault_withNothingToCopy_doesNothing)
{
    // A container of the open theme that has a key path.
    QString container;
    // Looks for the first container whose key path leads back to that same node. A parent is
    // tested before its children, so an outer container is preferred. The walk is a std::function
    // because it calls itself.
    std::function<void(const NSTreeNode *)> walk = [&](const NSTreeNode *n) {
        for (const NSTreeNode::Ptr &child : n->childNodes()) {
            const std::shared_ptr<VTNodeData> &data = child->representedObject();
            if (container.isEmpty() && data && data->isContainer() && data->firstKeyPath() &&
                treeNodeForKeyPath(*data->firstKeyPath(), controller->rootTreeNode()) == data)
                container = *data->firstKeyPath();
            walk(child.get());
        }
    };
    walk(controller->rootTreeNode());

    struct Case
    {
        const char *what;
        QString keyPath;
        bool defaultTheme;
    };
    // Each case lacks a colour to copy for its own reason. The last one points at an opacity,
    // which is stored as an integer. A container case is added below when the open theme has a
    // suitable one.
    std::vector<Case> cases{
        {"the Default theme open", kStrip, true},
        {"a key path the Default tree lacks", QStringLiteral("Colors.NoSuchPlace.Background"), false},
        {"a node whose value is no text", kAuxOpacity, false}};
    if (!container.isEmpty())
        cases.push_back({"a container", container, false});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.defaultTheme) {
            ASSERT_TRUE(controller->selectTheme(PreviewViewController::kDefaultThemeName));
        }
        scripts.clear();
        VarColorInfo entry;
        entry.varID = QStringLiteral("5");
        entry.keyPath = c.keyPath;
        entry.color = Color::srgb(0, 0, 1);
        // The whole entry is kept for comparison, because applyDefaultColor can change the entry
        // it is given.
        const VarColorInfo before = entry;
        // The file is compared byte for byte, which would also reveal a save that rewrote it with
        // the same meaning but other text.
        const QByteArray file = [&] {
            QFile f(themePath);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        event([&] { editing->applyDefaultColor(entry); });
        EXPECT_EQ(entry, before);
        EXPECT_TRUE(scripts.isEmpty());
        EXPECT_FALSE(undo.canUndo());
        QFile f(themePath);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), file);
        // Goes back to the test's own theme, which the remaining cases expect to be open.
        if (c.defaultTheme) {
            ASSERT_TRUE(controller->selectTheme(QStringLiteral("Mine")));
        }
    }
}

TEST_F(PreviewCallbacks, useTrackColorAndSharedStyle_switchTheirOptions)
{
    VarColorInfo useTrackColor;
    useTrackColor.title = QStringLiteral("Use Track Color");
    useTrackColor.keyPath = kArrangeOption;
    event([&] { editing->useTrackColorChanged(useTrackColor); });
    EXPECT_EQ(value(kArrangeOption), PlistValue(true));
    EXPECT_EQ(scripts, QStringList{arrangePush()});

    scripts.clear();
    VarColorInfo style;
    style.title = QStringLiteral("Use Shared Style");
    style.keyPath = QStringLiteral("AudioPlugin.useSharedFader?aux");
    style.useSharedStyle = true;
    // The fixture's start values do not include this key, so the stored value is checked only if
    // the theme's tree has the node. The symbol script is expected either way.
    const bool exists = bool(treeNodeForKeyPath(style.keyPath, controller->rootTreeNode()));
    event([&] { editing->useSharedStyleChanged(style); });
    if (exists) {
        EXPECT_EQ(value(style.keyPath), PlistValue(true));
    }
    EXPECT_EQ(countStartingWith(QStringLiteral("updateSymbols(")), 1);
    EXPECT_EQ(undoAll(), 2);
    EXPECT_EQ(value(kArrangeOption), PlistValue(false));
}

// The real popovers: a click shows them at the last press, and their reports reach the handlers.
TEST_F(PreviewCallbacks, aClickShowsTheRealPopoversAtTheLastPress_whoseReportsWriteTheTheme)
{
    const PlistDict body{{QStringLiteral("Strip"), PlistValue(indexOf(kAuxSelected))}};
    editing->handlePreviewClick(body); // no press yet: prepared, not shown
    QList<SliderPopoverViewController *> sliders = tab->findChildren<SliderPopoverViewController *>();
    ASSERT_EQ(sliders.size(), 1);
    EXPECT_FALSE(qobject_cast<Popover *>(sliders[0]->parentWidget())->isShown());
    // The slider's parent widget is its popover. Deleting it removes the unshown one from the tab,
    // so the next search finds exactly the popover made by the second click.
    delete sliders[0]->parentWidget();

    editing->currentEventLocation = QPoint(30, 40);
    editing->handlePreviewClick(body);
    sliders = tab->findChildren<SliderPopoverViewController *>();
    ASSERT_EQ(sliders.size(), 1);
    SliderPopoverViewController *slider = sliders[0];
    auto *popover = qobject_cast<Popover *>(slider->parentWidget());
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isShown());
    EXPECT_EQ(popover->shownEdge(), Popover::MaxXEdge);
    // The anchor is a strip 50 wide and 1 high that starts at the press point (30, 40), converted
    // from the tab's coordinates to the screen's.
    EXPECT_EQ(popover->anchorOnScreen(), QRect(tab->mapToGlobal(QPoint(30, 40)), QSize(50, 1)));
    EXPECT_EQ(slider->popoverTitle->text(), QStringLiteral("Selected track opacity:"));
    // The slider opens at the opacity stored in the theme, not at a fixed start value.
    EXPECT_EQ(slider->slider->value(), 35);
    EXPECT_EQ(slider->valueTextField->text(), QStringLiteral("35"));
    event([&] { slider->onValueChange(55); });
    EXPECT_EQ(value(kAuxOpacity), PlistValue(qint64(55)));
    event([&] { slider->useTrackColorButton->click(); }); // checked: on
    EXPECT_EQ(value(kMixerOption), PlistValue(true));
    EXPECT_FALSE(popover->isVisible());

    // With the option off the shared colour popover shows the strip's colour entries.
    event([&] { editing->sliderUseTrackColorChanged(false, kAuxOpacity, nullptr); });
    editing->handlePreviewClick(body);
    KDColorPickerPopover &colour = KDColorPickerPopover::shared();
    EXPECT_TRUE(colour.isShown());
    EXPECT_TRUE(colour.isDarkAppearance());
    // The strip's colour comes first and the "Use Track Color" entry second.
    ASSERT_EQ(colour.varColorInfoCollection.size(), 2u);
    EXPECT_EQ(colour.varColorInfoCollection[1].title, QStringLiteral("Use Track Color"));
    ASSERT_TRUE(colour.changeColor);
    // Edits a copy and passes it to the popover's own callback, the route a picked colour takes to
    // reach the handler.
    VarColorInfo entry = colour.varColorInfoCollection[0];
    entry.color = Color::srgb(0, 0, 1);
    scripts.clear();
    event([&] { colour.changeColor(entry); });
    EXPECT_EQ(scripts,
              QStringList{previewscripts::setVarColorValue(entry.varID, QStringLiteral("0000FFFF"))});
    // The clicked element is named by an image key path, but its colour is stored under this
    // separate key. A string there shows that the colour was written as text.
    EXPECT_EQ(value(QStringLiteral("AudioPlugin.auxStripHighlightBackgroundColor")).isString(), true);
    ASSERT_TRUE(colour.onUseTrackColorChange && colour.onApplyDefaultColor && colour.onUseSharedStyleChange &&
                colour.onsvgSymbolChange);
}

TEST_F(PreviewCallbacks, aColourChange_reachesTheThemeAndColourListFiles_orReportsEachFailedWrite)
{
    static std::mutex logLock; // the colour list is written on a worker, which may log
    // The message handler below has to be a plain function pointer, so its lambda can capture
    // nothing and reaches the list and its lock only because they are static.
    static QStringList logged;
    struct Case
    {
        const char *what;
        bool diskRefuses;
        Color color;
    };
    // The cases use different colours because the first one's green stays in the theme. A refused
    // blue can then be told from the green already on disk.
    const Case cases[] = {{"written", false, Color::srgb(0, 1, 0)}, {"refused", true, Color::srgb(0, 0, 1)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString listPath = ColorListUtility::colorListFilePath();
        ColorList stale(QStringLiteral("Stale"));
        // Each case starts with an old list in place: a successful write must replace it, and a
        // failed one must not leave it behind.
        ASSERT_TRUE(stale.writeToFile(listPath));
        const PlistValue onDisk =
            nodeValueAtKeyPath(kStrip, NSTreeNodeUtility::sharedInstance().treeFromTheme(themePath).get());
        VarColorInfo entry;
        entry.varID = QStringLiteral("11");
        entry.keyPath = kStrip;
        entry.color = c.color;
        logged.clear();
        const auto previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
                const std::lock_guard lock(logLock);
                logged << m;
            });
        // A file size limit makes every file write fail, even for root; only for the change itself.
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        if (c.diskRefuses) {
            // Exceeding the size limit raises SIGXFSZ, which ends the process by default. Once it
            // is ignored, the write call fails with an error that the code can report.
            signal(SIGXFSZ, SIG_IGN);
            rlimit tiny = saved;
            // Only the soft limit is lowered, to 16 bytes. The hard limit stays as it was, so the
            // saved value can be set again afterwards.
            tiny.rlim_cur = 16;
            setrlimit(RLIMIT_FSIZE, &tiny);
        }
        event([&] { editing->colorChanged(entry); });
        // The limit is lifted before anything else is written, so that later output and the next
        // case are not cut off by it.
        setrlimit(RLIMIT_FSIZE, &saved);
        qInstallMessageHandler(previous);
        const QString log = logged.join(QLatin1Char('|'));

        const PlistValue nowOnDisk =
            nodeValueAtKeyPath(kStrip, NSTreeNodeUtility::sharedInstance().treeFromTheme(themePath).get());
        // After a refused write the file still holds the colour read before the change; otherwise
        // it holds what the open theme now has.
        EXPECT_EQ(nowOnDisk, c.diskRefuses ? onDisk : value(kStrip));
        EXPECT_EQ(log.contains(QStringLiteral("The theme was not saved")), c.diskRefuses)
            << log.toStdString();
        // An unwritable list does not leave the stale one in its place.
        const std::optional<ColorList> list = ColorList::fromFile(listPath);
        // No list can be read after a refused write, which shows that the old one is gone as well.
        EXPECT_EQ(list.has_value(), !c.diskRefuses);
        EXPECT_EQ(log.contains(QStringLiteral("cannot write the colour list file")), c.diskRefuses)
            << log.toStdString();
        if (list) {
            EXPECT_EQ(list->name(), ColorListUtility::kListName);
            EXPECT_TRUE(std::any_of(list->entries().cbegin(), list->entries().cend(),
                                    [&](const ColorList::Entry &e) { return e.color == c.color; }));
        }
    }
}
