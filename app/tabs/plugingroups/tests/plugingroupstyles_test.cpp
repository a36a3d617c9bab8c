// Group styles and colours on the insert-button preview, and the colour popover's entries and
// writes.
#include "coloredbutton.h"
#include "colorpickerpopover.h"
#include "plugingrouptab.h"
#include "testsupport/editorfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QTabBar>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

// Checks how a group's style and colours reach the four sample buttons, and how a colour picked in
// the shared popover gets back into the theme. The theme supplies six insert-button colours that
// show through while a group has none of its own. Tests change the style through the marker box,
// the style popup or the side selector, or open the popover for one button and report a colour
// through its callback. Results are read from the stored groups and from the buttons' colours and
// marker pixels. The popover is a single shared object, so it is closed and its callback cleared
// after each test.
const QString kGroups = QStringLiteral("Asset Sets:PluginGroups");
const QString kOn = QStringLiteral("AssetSets:Windows:Mixer:channel strip Components:Audio FX:audio Insert "
                                   "Button:audio Insert Button Elements:On");
const QString kOff = QStringLiteral("AssetSets:Windows:Mixer:channel strip Components:Audio FX:audio Insert "
                                    "Button:audio Insert Button Elements:Off");
const QString kSymbols =
    QStringLiteral("AssetSets:Windows:Mixer:channel strip Components:Audio FX:audio Insert "
                   "Button:audio Insert Button Elements:Symbols");
const QString kTitle = QStringLiteral("AttributedStringStyles.Mixer_CSInsertButtonTitle.NSColor");
const QString kTitleBypass = QStringLiteral("AttributedStringStyles.Mixer_CSInsertButtonTitleBypass.NSColor");
const QString kTitleDim = QStringLiteral("AttributedStringStyles.Mixer_CSInsertButtonTitleDim.NSColor");

// Components are given as 0 to 255 and divided down to the 0 to 1 range that Color takes, so 255
// becomes 1.0.
Color rgb(int r, int g, int b)
{
    return Color::srgb(r / 255.0, g / 255.0, b / 255.0);
}

// Colours compared as 8-bit components.
QString text(const std::optional<Color> &c)
{
    if (!c)
        return QStringLiteral("none");
    // A colour that can't be converted to sRGB is shown with its own components. Rounding undoes
    // the division in rgb(): 10 / 255 is stored as a fraction and comes back as 10.
    const Color s = c->toSRGB().value_or(*c);
    return QStringLiteral("%1,%2,%3").arg(qRound(s.r * 255)).arg(qRound(s.g * 255)).arg(qRound(s.b * 255));
}

QString markerAt(const ColoredButton *b, int x, int y)
{
    // Tested first, because a null image has no pixels to read. "clear" means that there is an
    // image but nothing is drawn at that point.
    if (b->markerImage().isNull())
        return QStringLiteral("no marker");
    const QColor c = b->markerImage().pixelColor(x, y);
    return c.alpha() == 0 ? QStringLiteral("clear")
                          : QStringLiteral("%1,%2,%3").arg(c.red()).arg(c.green()).arg(c.blue());
}

class PluginGroupStyles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each key has a different colour, in steps of 10, so a button that took its colour from
        // the wrong key shows up in the comparison.
        theme = editortest::openTheme({{kOn, PlistValue(editortest::srgb(10, 20, 30, 100))},
                                       {kOff, PlistValue(editortest::srgb(40, 50, 60, 100))},
                                       {kSymbols, PlistValue(editortest::srgb(70, 80, 90, 100))},
                                       {kTitle, PlistValue(editortest::srgb(100, 110, 120, 100))},
                                       {kTitleBypass, PlistValue(editortest::srgb(130, 140, 150, 100))},
                                       {kTitleDim, PlistValue(editortest::srgb(160, 170, 180, 100))}});
        model = std::make_unique<PreviewModel>(theme);
        tab = std::make_unique<PluginGroupTab>();
        tab->setPreviewModel(model.get());
        tab->setupPluginViews();
        tab->setupStylePopup();
        tab->reloadGroups();
    }
    void TearDown() override
    {
        KDColorPickerPopover::shared().performClose();
        // The popover outlives the tab. A callback left in place could reach the deleted tab from
        // a later test.
        KDColorPickerPopover::shared().changeColor = nullptr;
        tab.reset();
        model.reset();
        theme.reset();
        // No event loop runs between tests, so objects waiting for deleteLater are deleted here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::shared_ptr<PluginGroup> selected() const
    {
        // Needs a selected group, as the optional index is dereferenced without a test.
        return tab->groups()[std::size_t(*tab->selectedGroupIndex())];
    }
    PluginGroupList stored() const { return model->pluginGroups(kGroups); }
    void chooseStyleItem(qint64 tag)
    {
        // Setting the index from code doesn't send the signal of a user's choice (activated), so
        // the handler is called directly after it.
        tab->stylePopupButton()->setCurrentIndex(tab->stylePopupButton()->findData(QVariant(tag)));
        tab->stylePopupButtonChanged();
    }
    void chooseSegment(int segment)
    {
        // Segment 0 is the left side.
        tab->leftRightSelector()->setCurrentIndex(segment);
        tab->switchLeftRight();
    }
    // The entry of that title offered by the popover, with a new colour, as the popover reports it.
    void choose(const QString &title, const Color &color)
    {
        KDColorPickerPopover &popover = KDColorPickerPopover::shared();
        // Works on a copy of the entry, so the popover's own collection keeps the colour it
        // offered.
        for (VarColorInfo info : popover.varColorInfoCollection) {
            if (info.title == title) {
                info.color = color;
                // The callback is there only after groupColorButtonAction has opened the popover
                // for a button, so a test has to call that first.
                popover.changeColor(info);
                return;
            }
        }
        ADD_FAILURE() << "no entry " << title.toStdString();
    }
    // Gives each entry as title, key path and colour, in the order offered. The marker entry has
    // an empty key path and so reads "Marker Color||0,255,0".
    QStringList offered() const
    {
        QStringList out;
        for (const VarColorInfo &info : KDColorPickerPopover::shared().varColorInfoCollection)
            out << info.title + "|" + info.keyPath + "|" + text(info.color);
        return out;
    }

    std::shared_ptr<editortest::TreeHolder> theme;
    std::unique_ptr<PreviewModel> model;
    std::unique_ptr<PluginGroupTab> tab;
};

} // namespace

TEST_F(PluginGroupStyles, newGroup_previewsTheThemesInsertButton)
{
    ASSERT_EQ(selected()->style(), 0);
    struct Case
    {
        const char *label;
        ColoredButton *button;
        const char *background, *tint;
    };
    // On and off differ in background, and text buttons also in tint: title for on, bypass title
    // for off. Both icon buttons take their tint from the one symbols colour. The group has no
    // colours yet, so these are the theme's.
    const Case cases[] = {
        {"on", tab->onColorButton(), "10,20,30", "100,110,120"},
        {"off", tab->offColorButton(), "40,50,60", "130,140,150"},
        {"on icon", tab->onIconColorButton(), "10,20,30", "70,80,90"},
        {"off icon", tab->offIconColorButton(), "40,50,60", "70,80,90"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(text(c.button->backgroundColor), c.background);
        EXPECT_EQ(text(c.button->groupColor), c.background);
        EXPECT_EQ(text(c.button->contentTintColor), c.tint);
        EXPECT_EQ(text(c.button->dimTextColor), "160,170,180");
        // Style 0 draws no marker, so the image stays null.
        EXPECT_TRUE(c.button->markerImage().isNull());
    }
    EXPECT_FALSE(tab->enableMarkerButton()->isChecked());
    EXPECT_TRUE(tab->stylePopupButton()->isHidden());
}

TEST_F(PluginGroupStyles, markerOn_greenDotsThenMarkerColourChangesTheOnButtonsOnly)
{
    tab->enableMarker(true);
    // Turning the marker on moves style 0 to 2, the dot on the right, and the edit stores the
    // group that was unsaved until now.
    EXPECT_EQ(stored().at(0)->style(), 2);
    EXPECT_TRUE(tab->enableMarkerButton()->isChecked());
    EXPECT_FALSE(tab->stylePopupButton()->isHidden());
    // The dot lies at the right end, vertically centred, of the 124 x 32 marker image.
    for (ColoredButton *b :
         {tab->onColorButton(), tab->offColorButton(), tab->onIconColorButton(), tab->offIconColorButton()}) {
        // x 112 is 12 pixels from the right edge of 124, and y 16 is half of 32. The mirrored
        // point, x 12, has to stay clear.
        EXPECT_EQ(markerAt(b, 112, 16), "0,255,0") << b->objectName().toStdString();
        EXPECT_EQ(markerAt(b, 12, 16), "clear");
    }

    tab->groupColorButtonAction(tab->onColorButton());
    // With a marker style the popover offers the marker's colour alone, not background and title.
    EXPECT_EQ(offered(), QStringList({"Marker Color||0,255,0"}));
    choose("Marker Color", rgb(255, 0, 0));
    EXPECT_EQ(stored().at(0)->onColor(), "sRGBColor:{255,0,0,100}");
    // The off colour stays empty, so the off buttons keep the default green while both on buttons
    // turn red.
    EXPECT_EQ(stored().at(0)->offColor(), "");
    EXPECT_EQ(markerAt(tab->onColorButton(), 112, 16), "255,0,0");
    EXPECT_EQ(markerAt(tab->onIconColorButton(), 112, 16), "255,0,0");
    EXPECT_EQ(markerAt(tab->offColorButton(), 112, 16), "0,255,0");
    EXPECT_EQ(markerAt(tab->offIconColorButton(), 112, 16), "0,255,0");
}

TEST_F(PluginGroupStyles, stylePopupAndSide_giveTheSevenStyles)
{
    tab->enableMarker(true);
    chooseStyleItem(3);
    EXPECT_EQ(selected()->style(), 3);
    chooseSegment(0);
    // The left side adds 3 to the popup's tag: 3 becomes 6 here, and 4 becomes 7 below because the
    // side is kept. Dot, tag 2, is 5 on the left.
    EXPECT_EQ(stored().at(0)->style(), 6);
    chooseStyleItem(4);
    EXPECT_EQ(stored().at(0)->style(), 7);
    EXPECT_EQ(markerAt(tab->onColorButton(), 1, 16), "0,255,0") << "the side bar on the left";
    chooseStyleItem(1);
    EXPECT_EQ(stored().at(0)->style(), 1);
    // Style 1 has no side, so the selector is hidden and the tag is stored as it is, though left
    // was chosen before.
    EXPECT_TRUE(tab->leftRightSelector()->isHidden());

    // Style 5 shows the dot item and the left segment.
    auto group = PluginGroup::fromPlistDictionary(stored().at(0)->toPlistDictionary());
    group->setStyle(5);
    model->setPluginGroups(kGroups, {group});
    tab->reloadGroups();
    // The reverse reading: 5 is split into dot item 2 and the left segment.
    EXPECT_EQ(tab->stylePopupButton()->currentData().toLongLong(), 2);
    EXPECT_EQ(tab->leftRightSelector()->currentIndex(), 0);
    EXPECT_FALSE(tab->leftRightSelector()->isHidden());
    tab->enableMarker(false);
    EXPECT_EQ(stored().at(0)->style(), 0);
    EXPECT_TRUE(tab->onColorButton()->markerImage().isNull());
}

TEST_F(PluginGroupStyles, offIconButton_offersIconColourThenColour_andColourWritesOffColor)
{
    tab->groupColorButtonAction(tab->offIconColorButton());
    EXPECT_EQ(offered(), QStringList({"Icon Color|iconColor|70,80,90", "Color|bgColor|40,50,60"}));
    choose("Color", rgb(1, 2, 3));
    ASSERT_EQ(stored().size(), 1u);
    // The clicked button decides the side: the same "Color" entry writes the off colour here and
    // would write the on colour from an on button.
    EXPECT_EQ(stored().at(0)->offColor(), "sRGBColor:{1,2,3,100}");
    EXPECT_EQ(stored().at(0)->offIconColor(), "");
    EXPECT_EQ(text(tab->offIconColorButton()->backgroundColor), "1,2,3");

    tab->groupColorButtonAction(tab->onColorButton());
    // A text button offers the title colours in place of the icon colour. Opening the popover
    // again replaces the earlier entries and target.
    EXPECT_EQ(offered(), QStringList({"Color|bgColor|10,20,30", "Title|titleColor|100,110,120",
                                      "Title Dim|titleDimColor|160,170,180"}));
    choose("Title Dim", rgb(9, 9, 9));
    EXPECT_EQ(stored().at(0)->dimTextColor(), "sRGBColor:{9,9,9,100}");
}

TEST_F(PluginGroupStyles, theColourAlreadyShown_storesTheListUnchanged)
{
    tab->groupColorButtonAction(tab->onColorButton());
    // Reading at(0) needs a stored group, so opening the popover must already have stored the
    // unsaved one.
    const PlistDict before = stored().at(0)->toPlistDictionary();
    // This is the on background that the theme already gives. It isn't copied into the group,
    // whose on colour stays empty and goes on following the theme.
    choose("Color", rgb(10, 20, 30));
    EXPECT_EQ(stored().at(0)->toPlistDictionary(), before);
    EXPECT_EQ(stored().at(0)->onColor(), "");
}

TEST_F(PluginGroupStyles, colourChosenAfterItsGroupWasRemoved_isIgnored)
{
    model->setPluginGroups(kGroups, {PluginGroup::initWithId(QUuid::createUuid(), "A", {}, 0, {}),
                                     PluginGroup::initWithId(QUuid::createUuid(), "B", {}, 0, {}),
                                     PluginGroup::initWithId(QUuid::createUuid(), "C", {}, 0, {})});
    tab->reloadGroups();
    tab->groupsTableView()->selectionModel()->select(tab->groupsTableView()->model()->index(1, 0),
                                                     QItemSelectionModel::ClearAndSelect);
    // The popover is opened for B, in row 1, and its callback stays tied to that group.
    tab->groupColorButtonAction(tab->onColorButton());
    tab->removeGroup(); // "C" now holds B's row
    ASSERT_EQ(stored().size(), 2u);
    tab->groupsTableView()->selectionModel()->select(tab->groupsTableView()->model()->index(1, 0),
                                                     QItemSelectionModel::ClearAndSelect);
    // C is now both in row 1 and selected, so a callback that went by row or by selection would
    // colour it. The one for B has to find nothing and leave both groups alone.
    choose("Color", rgb(200, 0, 0));
    for (const auto &g : stored())
        EXPECT_EQ(g->onColor(), "") << g->name().toStdString();

    // Undone back, the group is there again and takes the colour.
    theme->undo->undo();
    ASSERT_EQ(stored().size(), 3u);
    // The same callback, without opening the popover again, now finds B at index 1 and leaves C at
    // index 2 uncoloured.
    choose("Color", rgb(200, 0, 0));
    EXPECT_EQ(stored().at(1)->onColor(), "sRGBColor:{200,0,0,100}");
    EXPECT_EQ(stored().at(2)->onColor(), "");
}
