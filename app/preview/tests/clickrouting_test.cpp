// What a click on a preview page element opens: the slider, grid or colour popover and the colour
// popover's entries, recorded in place of the popovers.
#include "clickrouting.h"
#include "common/hexstring.h"
#include "common/previewnames.h"
#include "previewediting_fixture.h"
#include "testsupport/engineinit.h"
#include "testsupport/modalresponder.h"

using namespace previewedittest;
using clickrouting::Route;

namespace {

const QString kAuxSelected = QStringLiteral("MixerChannelStripBackground/MixerChannelStripBG_Selected_Aux");
const QString kAuxSelectedOpacity = QStringLiteral("AudioPlugin.UseTrackColor_MixerAuxHighlightedOpacity");
const QString kAuxSelectedColor = QStringLiteral("AudioPlugin.auxStripHighlightBackgroundColor");
// These two switches decide what a click on a strip edits: its opacity when the matching one is
// on, its colour when it is off.
const QString kMixerOption = QStringLiteral("AudioPlugin.useTrackColorAsStripBackground");
const QString kArrangeOption = QStringLiteral("AudioPlugin.useTrackColorAsArrangeStripBackground");
const QString kStrip = QStringLiteral("Colors.Mixer.ChannelStrip_BG");
const QString kRuler = QStringLiteral("Colors.Ruler.GradientTop");

// Entries go in one after the other in the order written, which matters because the first value of
// a body decides the route.
PlistDict bodyOf(std::initializer_list<std::pair<QString, QString>> entries)
{
    PlistDict body;
    for (const auto &[key, value] : entries)
        body.insert(key, PlistValue(value));
    return body;
}

// Gives red, green, blue, alpha as hex digits. A colour that cannot be converted reads "none", so
// a comparison fails with a readable text instead of reading an empty optional.
QString hexOf(const Color &c)
{
    return HexString::getRGBAHexadecimalValue(c).value_or(QStringLiteral("none"));
}

QStringList titlesOf(const Route &route)
{
    QStringList titles;
    for (const VarColorInfo &e : route.entries)
        titles << e.title;
    return titles;
}

// Gives the tests a theme with known values and keeps each route the click handler reports, so a
// test can compare a whole route after one click.
class ClickRouting : public PreviewEditingFixture
{
protected:
    std::vector<std::pair<QString, PlistValue>> themeValues() const override
    {
        // The two switches are read at the time of the call, so a derived fixture has to set them
        // before the theme is built.
        return {{kStrip, PlistValue(editortest::srgb(10, 20, 30, 100))},
                {kAuxSelectedColor, PlistValue(editortest::srgb(200, 100, 50, 100))},
                {kRuler, PlistValue(editortest::srgb(1, 2, 3, 100))},
                {kAuxSelectedOpacity, PlistValue(qint64(35))},
                {kMixerOption, PlistValue(mixerOn)},
                {kArrangeOption, PlistValue(arrangeOn)}};
    }

    void SetUp() override
    {
        // A fatal failure in the base SetUp returns only from that function, so `editing` is
        // tested before the recorder is attached. Googletest then skips the test body.
        PreviewEditingFixture::SetUp();
        if (editing)
            editing->routeRecorder = [this](const Route &r) {
                // Routes are collected in a vector rather than a single variable, which lets
                // click() notice when one click reports more than one.
                routes.push_back(r);
            };
    }

    // The one route a click opened, or a route of nothing.
    Route click(const PlistDict &body)
    {
        // Tests click repeatedly within one fixture; without this, a click that opens nothing
        // would return the route of the click before it.
        routes.clear();
        editing->handlePreviewClick(body);
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and does not
        // compile in a function that returns a Route.
        EXPECT_LE(routes.size(), 1u);
        return routes.empty() ? Route() : routes.front();
    }

    bool mixerOn = false;
    bool arrangeOn = false;
    std::vector<Route> routes;
};

// The same theme with both switches on. Googletest runs a fixture's constructor before its SetUp,
// so the flags are in place by then.
class ClickRoutingTrackColors : public ClickRouting
{
protected:
    ClickRoutingTrackColors()
    {
        mixerOn = true;
        arrangeOn = true;
    }
};

} // namespace

TEST_F(ClickRoutingTrackColors, selectedAuxStrip_withTheMixerOptionOn_opensTheSliderOnItsOpacity)
{
    // The page's label "Strip" plays no part in a slider route: the title and the key follow from
    // the name of the clicked element.
    const Route route = click(bodyOf({{QStringLiteral("Strip"), indexOf(kAuxSelected)}}));
    EXPECT_EQ(route.kind, Route::Kind::Slider);
    EXPECT_EQ(route.title, QStringLiteral("Selected track opacity:"));
    EXPECT_EQ(route.opacityKey, kAuxSelectedOpacity);
    // 35 is what themeValues stores under this key, so the slider opens at the theme's current
    // opacity.
    EXPECT_EQ(route.value, 35);
}

TEST_F(ClickRouting, selectedAuxStrip_withTheMixerOptionOff_opensTheColourPopoverWithUseTrackColor)
{
    // The same click as in the test above; only the switch differs.
    const Route route = click(bodyOf({{QStringLiteral("Strip"), indexOf(kAuxSelected)}}));
    ASSERT_EQ(route.kind, Route::Kind::Color);
    ASSERT_EQ(route.entries.size(), 2u);
    const VarColorInfo &colour = route.entries[0];
    EXPECT_EQ(colour.title, QStringLiteral("Strip"));
    EXPECT_EQ(colour.keyPath, kAuxSelectedColor);
    // The variable is that of the colour key, not of the clicked strip: the element's name is
    // first mapped to its key, and that key is then looked up in the list.
    EXPECT_EQ(colour.varID, indexOf(kAuxSelectedColor));
    // 200, 100, 50 are C8, 64, 32 in hex, and the alpha of 100 becomes FF.
    EXPECT_EQ(hexOf(colour.color), QStringLiteral("C86432FF"));
    EXPECT_FALSE(colour.useSharedStyle);
    const VarColorInfo &useTrackColor = route.entries[1];
    EXPECT_EQ(useTrackColor.title, QStringLiteral("Use Track Color"));
    EXPECT_EQ(useTrackColor.keyPath, kMixerOption);
    // The switch has an empty variable number and is identified by its key path alone.
    EXPECT_EQ(useTrackColor.varID, QString());
    EXPECT_FALSE(useTrackColor.useSharedStyle);
}

// Every row of the opacity key and colour key tables, by the ending of an element's name.
TEST_F(ClickRouting, everyStripEnding_givesItsOpacityKeyAndColourKey)
{
    struct Row
    {
        const char *name;
        const char *opacityKey;
        const char *colorKey;
        bool arrange;
    };
    // Master, Stereo_Out and Bus have no keys of their own here: with "_Selected" they share the
    // mixer's highlighted pair, and "_Bus" without it takes the plain mixer pair. Aux and Folder
    // keep separate pairs, selected or not.
    const Row rows[] = {
        {"ArrangeTrackHeaderBackGround/ArrangeTrackHeader7BG_Selected_Folder",
         "AudioPlugin.UseTrackColor_ArrangeFolderHighlightedOpacity",
         "AudioPlugin.arrangeFolderSelectedStripBackgroundColor", true},
        {"ArrangeTrackHeaderBackGround/ArrangeTrackHeader8BG_Folder",
         "AudioPlugin.UseTrackColor_ArrangeFolderOpacity", "AudioPlugin.arrangeFolderStripBackgroundColor",
         true},
        {"ArrangeTrackHeaderBackGround/ArrangeTrackHeader1BG_Selected",
         "AudioPlugin.UseTrackColor_ArrangeHighlightedOpacity", "Colors.TrackHeader.SelectedGradientTop",
         true},
        {"ArrangeTrackHeaderBackGround/ArrangeTrackHeader2BG", "AudioPlugin.UseTrackColor_ArrangeOpacity",
         "Colors.TrackHeader.GradientTop", true},
        {"MixerChannelStripBackground/MixerChannelStripBG_Selected_Aux",
         "AudioPlugin.UseTrackColor_MixerAuxHighlightedOpacity",
         "AudioPlugin.auxStripHighlightBackgroundColor", false},
        {"MixerChannelStripBackground/MixerChannelStripBG_Aux", "AudioPlugin.UseTrackColor_MixerAuxOpacity",
         "AudioPlugin.auxStripBackgroundColor", false},
        {"MixerChannelStripBackground/MixerChannelStrip9BG_Selected_Folder",
         "AudioPlugin.UseTrackColor_MixerFolderHighlightedOpacity",
         "AudioPlugin.folderStripHighlightBackgroundColor", false},
        {"MixerChannelStripBackground/MixerChannelStrip8BG_Folder",
         "AudioPlugin.UseTrackColor_MixerFolderOpacity", "AudioPlugin.folderStripBackgroundColor", false},
        {"MixerChannelStripBackground/MixerChannelStrip2BG_Selected",
         "AudioPlugin.UseTrackColor_MixerHighlightedOpacity", "Colors.Mixer.ChannelStrip_SelectedBG", false},
        {"MixerChannelStripBackground/MixerChannelStripBG_Selected_Master",
         "AudioPlugin.UseTrackColor_MixerHighlightedOpacity", "Colors.Mixer.ChannelStrip_SelectedBG", false},
        {"MixerChannelStripBackground/MixerChannelStripBG_Selected_Stereo_Out",
         "AudioPlugin.UseTrackColor_MixerHighlightedOpacity", "Colors.Mixer.ChannelStrip_SelectedBG", false},
        {"MixerChannelStripBackground/MixerChannelStripBG_Selected_Bus",
         "AudioPlugin.UseTrackColor_MixerHighlightedOpacity", "Colors.Mixer.ChannelStrip_SelectedBG", false},
        {"MixerChannelStripBackground/MixerChannelStripBG_Bus", "AudioPlugin.UseTrackColor_MixerOpacity",
         "Colors.Mixer.ChannelStrip_BG", false},
        {"MixerChannelStripBackground/MixerChannelStrip1BG", "AudioPlugin.UseTrackColor_MixerOpacity",
         "Colors.Mixer.ChannelStrip_BG", false},
    };
    for (const Row &row : rows) {
        const QString name = QLatin1String(row.name);
        SCOPED_TRACE(row.name);
        // An unknown name would put an empty text in the body. That is no number, so the click
        // would be routed by index 0 and the failure below would point to the wrong cause.
        ASSERT_FALSE(indexOf(name).isEmpty());
        // The mapping is checked directly first and then through a whole click, so a wrong table
        // row can be told from a wrong route.
        EXPECT_EQ(clickrouting::opacityKeyFor(name, row.arrange), QLatin1String(row.opacityKey));
        EXPECT_EQ(clickrouting::colorKeyFor(name, row.arrange), QLatin1String(row.colorKey));

        // With both options off the click edits the colour key, with the list's use-track-colour entry.
        const Route route = click(bodyOf({{QStringLiteral("Background"), indexOf(name)}}));
        ASSERT_EQ(route.kind, Route::Kind::Color);
        ASSERT_EQ(route.entries.size(), 2u);
        EXPECT_EQ(route.entries[0].keyPath, QLatin1String(row.colorKey));
        EXPECT_EQ(route.entries[0].varID, indexOf(QLatin1String(row.colorKey)));
        // The switch offered belongs to the strip's own area: arrange headers get the arrange
        // option, mixer strips the mixer option.
        EXPECT_EQ(route.entries[1].keyPath, row.arrange ? kArrangeOption : kMixerOption);
    }
}

TEST_F(ClickRoutingTrackColors, withBothOptionsOn_everyStripOpensTheSliderOnItsOpacityKey)
{
    struct Row
    {
        const char *name;
        const char *title;
        const char *opacityKey;
    };
    // The title depends only on "_Selected" in the name, while the key also depends on the area
    // and the ending. Master, with or without "_Selected", uses the general mixer keys.
    const Row rows[] = {
        {"ArrangeTrackHeaderBackGround/ArrangeTrackHeader7BG_Selected_Folder",
         "Selected track opacity:", "AudioPlugin.UseTrackColor_ArrangeFolderHighlightedOpacity"},
        {"ArrangeTrackHeaderBackGround/ArrangeTrackHeader8BG_Folder",
         "Track opacity:", "AudioPlugin.UseTrackColor_ArrangeFolderOpacity"},
        {"ArrangeTrackHeaderBackGround/ArrangeTrackHeader1BG_Selected",
         "Selected track opacity:", "AudioPlugin.UseTrackColor_ArrangeHighlightedOpacity"},
        {"ArrangeTrackHeaderBackGround/ArrangeTrackHeader2BG",
         "Track opacity:", "AudioPlugin.UseTrackColor_ArrangeOpacity"},
        {"MixerChannelStripBackground/MixerChannelStripBG_Aux",
         "Track opacity:", "AudioPlugin.UseTrackColor_MixerAuxOpacity"},
        {"MixerChannelStripBackground/MixerChannelStripBG_Selected_Master",
         "Selected track opacity:", "AudioPlugin.UseTrackColor_MixerHighlightedOpacity"},
        {"MixerChannelStripBackground/MixerChannelStripBG_Master",
         "Track opacity:", "AudioPlugin.UseTrackColor_MixerOpacity"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const Route route = click(bodyOf({{QStringLiteral("Background"), indexOf(QLatin1String(row.name))}}));
        // The slider's value is not compared, because themeValues stores an opacity only for the
        // selected aux strip, which is not among these rows.
        EXPECT_EQ(route.kind, Route::Kind::Slider);
        EXPECT_EQ(route.title, QLatin1String(row.title));
        EXPECT_EQ(route.opacityKey, QLatin1String(row.opacityKey));
    }
}

TEST_F(ClickRouting, theFirstValueDecides_gridNamesOpenTheGridPopover_paletteCellsNothing)
{
    struct Case
    {
        const char *what;
        PlistDict body;
        Route::Kind kind;
    };
    const QString vertical = indexOf(QStringLiteral("Grid.vertical"));
    // All twenty values are palette cells, so the result cannot hinge on which of them comes
    // first.
    PlistDict palette;
    for (int x = 1; x <= 20; ++x)
        palette.insert(QStringLiteral("Cell %1").arg(x),
                       PlistValue(indexOf(QStringLiteral("Palette.x%1.y1").arg(x))));
    // The first two cases hold the same two values in opposite order, and the kind changes with
    // the one in front.
    const Case cases[] = {
        {"Grid.vertical first among other values",
         bodyOf({{QStringLiteral("Grid"), vertical}, {QStringLiteral("Strip"), indexOf(kStrip)}}),
         Route::Kind::Grid},
        {"Grid.vertical after a colour",
         bodyOf({{QStringLiteral("Strip"), indexOf(kStrip)}, {QStringLiteral("Grid"), vertical}}),
         Route::Kind::Color},
        {"the horizontal grid",
         bodyOf({{QStringLiteral("Grid"), indexOf(QStringLiteral("Grid.horizontal"))}}), Route::Kind::Grid},
        {"the grid background",
         bodyOf({{QStringLiteral("Grid"), indexOf(QStringLiteral("Colors.Arrange.Grid.Background"))}}),
         Route::Kind::Grid},
        {"palette cells only", palette, Route::Kind::Nothing},
        {"an empty body (index 0, a colour without an entry)", PlistDict(), Route::Kind::Nothing},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(click(c.body).kind, c.kind);
    }
}

TEST_F(ClickRouting, aValueThatIsNoNumber_isSkipped_andTheClickRoutesByIndex0)
{
    // "12abc" and the empty text do not parse as a whole number, but a leading "+" does, so only
    // "Strip" is left to become an entry.
    const Route route = click(bodyOf({{QStringLiteral("Odd"), QStringLiteral("12abc")},
                                      {QStringLiteral("Empty"), QString()},
                                      {QStringLiteral("Strip"), QStringLiteral("+") + indexOf(kStrip)}}));
    ASSERT_EQ(route.kind, Route::Kind::Color);
    ASSERT_EQ(route.entries.size(), 1u);
    EXPECT_EQ(route.entries[0].keyPath, kStrip);
    EXPECT_EQ(route.entries[0].varID,
              QStringLiteral("+") + indexOf(kStrip)); // the value as the page wrote it
    // 10, 20, 30 are 0A, 14, 1E: the "+" changes the stored text of the number, not the colour it
    // finds.
    EXPECT_EQ(hexOf(route.entries[0].color), QStringLiteral("0A141EFF"));

    // Index 0 decides: a list whose first entry is a grid name opens the grid popover.
    const QStringList gridFirst{QStringLiteral("Grid.vertical"), kStrip};
    // Calling routeClick directly allows a made-up list. The body holds no usable number, so the
    // grid name at position 0 is all that can lead to this kind.
    EXPECT_EQ(clickrouting::routeClick(bodyOf({{QStringLiteral("Odd"), QStringLiteral("x")}}),
                                       controller->rootTreeNode(), gridFirst)
                  .kind,
              Route::Kind::Grid);
}

TEST_F(ClickRouting, indicesOutsideTheList_openNothing_andAreLeftOutAsEntries)
{
    // As positions count from 0, the size itself is the first index past the end.
    const QString size = QString::number(keypathlist::keyPathList().size());
    struct Case
    {
        const char *what;
        QString index;
    };
    // The last value is the largest signed 64-bit number. It still parses, so it tests the range
    // check and not the skipping of texts that are no numbers.
    const Case cases[] = {{"negative", QStringLiteral("-1")},
                          {"the size of the list", size},
                          {"far beyond", QStringLiteral("9223372036854775807")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // An index out of range in first place stops the click although a valid colour follows,
        // unlike a text that is no number, which is passed over.
        EXPECT_EQ(
            click(bodyOf({{QStringLiteral("A"), c.index}, {QStringLiteral("Strip"), indexOf(kStrip)}})).kind,
            Route::Kind::Nothing);
        // Not first: the entry is left out, the others open.
        const Route route =
            click(bodyOf({{QStringLiteral("Strip"), indexOf(kStrip)}, {QStringLiteral("A"), c.index}}));
        ASSERT_EQ(route.kind, Route::Kind::Color);
        EXPECT_EQ(titlesOf(route), QStringList{QStringLiteral("Strip")});
    }
    // Every index of an empty list is outside it.
    for (const char *index : {"0", "1", "-1"}) {
        // "0" matters most here: it is also the index used when a body gives no number, and even
        // that one must be checked against the size.
        SCOPED_TRACE(index);
        EXPECT_EQ(clickrouting::routeClick(bodyOf({{QStringLiteral("A"), QLatin1String(index)}}),
                                           controller->rootTreeNode(), QStringList())
                      .kind,
                  Route::Kind::Nothing);
    }
}

TEST_F(ClickRouting, entriesAreSortedByTitle_withSelectImageFirst_andTheSelectedVariableIsPassed)
{
    // The body is out of title order on purpose. "Accent" and the selected variable carry the same
    // index, which shows that the selection is passed on without taking away the entry.
    const Route route =
        click(bodyOf({{QStringLiteral("Border"), indexOf(kStrip)},
                      {QStringLiteral("KDPopover selected var"), indexOf(kRuler)},
                      {QStringLiteral("Select Image"), QStringLiteral("SVGImages/mixer_fader")},
                      {QStringLiteral("Accent"), indexOf(kRuler)}}));
    ASSERT_EQ(route.kind, Route::Kind::Color);
    EXPECT_EQ(titlesOf(route), (QStringList{QStringLiteral("Select Image"), QStringLiteral("Accent"),
                                            QStringLiteral("Border")}));
    // The selected variable arrives in a field of its own and adds no row, so four body values
    // give three titles.
    EXPECT_EQ(route.selectedVarID, indexOf(kRuler));
    const VarColorInfo &image = route.entries[0];
    EXPECT_EQ(image.keyPath, QStringLiteral("SVGImages/mixer_fader"));
    // An image is named in the body by its key path instead of a list position, so there is no
    // number to pass on.
    EXPECT_EQ(image.varID, QString());
    EXPECT_EQ(image.symbol, QStringLiteral("default")); // the node holds no symbol text
    EXPECT_EQ(hexOf(image.color), QStringLiteral("FFFFFFFF"));
    EXPECT_FALSE(image.useSharedStyle);
}

TEST(ClickRoutingSort, titlesCompareAsUnicodeCodePoints_caseSensitively_equalTitlesKeepTheirOrder)
{
    // varID serves as a tag for the position in the input, so the expected order can be read as
    // one line of numbers.
    const auto entry = [](const QString &title, const QString &varID) {
        VarColorInfo e;
        e.title = title;
        e.varID = varID;
        return e;
    };
    // U+FF5E sorts before U+1F600 by code point, though its UTF-16 unit is the larger; "e" with a
    // combining accent is the same text as the precomposed letter and keeps its place beside it.
    std::vector<VarColorInfo> entries{entry(QStringLiteral("b"), QStringLiteral("1")),
                                      entry(QString::fromUcs4(U"\U0001F600"), QStringLiteral("2")),
                                      entry(QStringLiteral("\u00e9"), QStringLiteral("3")),
                                      entry(QStringLiteral("Select Image"), QStringLiteral("4")),
                                      entry(QStringLiteral("B"), QStringLiteral("5")),
                                      entry(QStringLiteral("\uff5e"), QStringLiteral("6")),
                                      entry(QStringLiteral("e\u0301"), QStringLiteral("7")),
                                      entry(QStringLiteral("Select Image"), QStringLiteral("8"))};
    clickrouting::sortEntries(entries);
    QStringList order;
    for (const VarColorInfo &e : entries)
        order << e.varID;
    // Only one "Select Image" (4) moves to the front; the other (8) sorts as ordinary text. By
    // code point "B" (0x42) comes before "S" (0x53) and "b" (0x62), which gives 5, 8, 1. The two
    // accented letters compare equal and stay as 3, 7, followed by U+FF5E (6) and U+1F600 (2).
    EXPECT_EQ(order.join(QLatin1Char(',')), QStringLiteral("4,5,8,1,3,7,6,2"));
}

TEST_F(ClickRouting, anImageEntryWithAnOption_givesTheImageAndAUseSharedStyleEntry)
{
    const QString fader = QStringLiteral("SVGImages/mixer_fader?aux");
    const Route route = click(bodyOf({{QStringLiteral("Fader"), fader}}));
    ASSERT_EQ(route.kind, Route::Kind::Color);
    ASSERT_EQ(route.entries.size(), 2u);
    const VarColorInfo &image = route.entries[0];
    EXPECT_EQ(image.title, QStringLiteral("Fader"));
    EXPECT_EQ(image.keyPath, fader);
    // The shared key path is the entry's key path without "?aux", so both the variant and the
    // image it is based on can be reached from one entry.
    EXPECT_EQ(image.sharedKeyPath, QStringLiteral("SVGImages/mixer_fader"));
    EXPECT_EQ(image.varID, QString());
    EXPECT_EQ(image.sharedVarID, QString());
    const VarColorInfo &style = route.entries[1];
    EXPECT_EQ(style.title, QStringLiteral("Use Shared Style"));
    // The option is carried over to the switch, which makes sharing a separate choice for each
    // option.
    EXPECT_EQ(style.keyPath, QStringLiteral("AudioPlugin.useSharedFader?aux"));
    // The two flags are compared with each other and not with a fixed value, so the test holds
    // whichever way the theme sets the switch.
    EXPECT_EQ(style.useSharedStyle, image.useSharedStyle);
}

TEST_F(ClickRouting, theDefaultTheme_opensNothing)
{
    testsupport::ModalResponder &responder = testsupport::ModalResponder::current();
    // The responder is shared through current(), so alerts left from earlier work are dropped
    // before counting.
    responder.reset();
    ASSERT_TRUE(controller->selectTheme(PreviewViewController::kDefaultThemeName));
    // A colour that opens the popover in the tests above opens nothing under this theme, so the
    // difference comes from the theme and not from the body.
    EXPECT_EQ(click(bodyOf({{QStringLiteral("Strip"), indexOf(kStrip)}})).kind, Route::Kind::Nothing);
    EXPECT_EQ(responder.alerts.size(), 1u); // the edit guard told the user
}
