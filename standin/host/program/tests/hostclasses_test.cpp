// The host's classes in the test process: what the in-host code relies on from them (accessibility
// of track rows and regions, configuration dictionaries, the mixer's node tree and data source,
// the document-open notice), the track colour bars where they are sampled, and the arrange
// drawing being the same whether its getters are sent or called.

#include "arrangewindow.h"
#include "foundation/standardpaths.h"
#include "hostapplication.h"
#include "hostclasstable.h"
#include "hostinstaller.h"
#include "hostkit/colors.h"
#include "hostkit/coregraphics.h"
#include "hostkit/hostservices.h"
#include "hostkit/testing.h"
#include "hostkit/views.h"
#include "mixerpresentation.h"
#include "model/songfile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>

using namespace standin;

namespace {

// The host launched in this process, from a generated installation of that version.
struct InProcessHost
{
    // Destroyed after the destructor's body has run, so the queued work drained there still finds
    // its application.
    std::unique_ptr<HostApplication> app;

    // Installs that version, points the main bundle at it and launches. Without a song no document
    // is passed, and the cases then compare with Song::demo().
    explicit InProcessHost(const char *version, const hostmodel::Song *song = nullptr,
                           bool showWindows = false)
    {
        const hostinstaller::Result r =
            hostinstaller::install(QString::fromLatin1(version), standardpaths::applications());
        EXPECT_TRUE(r);
        // Set before the application is made, so that what it asks of its main bundle comes from
        // the installation just generated.
        hk::setMainBundlePath(r.bundlePath);
        HostApplication::Options options;
        options.showWindows = showWindows;
        if (song) {
            // The song reaches the host through a project file, as an opened document would, and
            // not as an object. Whatever a case changes in it therefore has to survive writing and
            // reading.
            const QString path = QDir::home().filePath(QStringLiteral("song.logicx"));
            songfile::write(*song, path);
            options.documents = {path};
        }
        app = std::make_unique<HostApplication>(options);
        EXPECT_TRUE(app->launch());
    }
    // What the launch queued on the main queue runs while this host lives, not in a later case.
    ~InProcessHost() { hk::testing::drainMainQueue(); }
    InProcessHost(const InProcessHost &) = delete;
    InProcessHost &operator=(const InProcessHost &) = delete;
    Obj arrangeView() const
    {
        const Obj content = rt::send<Obj>(app->window(QStringLiteral("arrange")), "contentView"_sel);
        // The arrange view is the first subview of its window's content view; the mixer view below
        // is taken as the last of its own. A new subview at either end would change what these two
        // return.
        return hk::items(rt::send<Obj>(content, "subviews"_sel)).front();
    }
    // The cases use section 1 for the track headers, 2 for the ruler and 3 for the contents.
    Obj section(std::int64_t number) const
    {
        return rt::send<Obj>(arrangeView(), "sectionView:"_sel, number);
    }
    Obj mixerView() const
    {
        const Obj content = rt::send<Obj>(app->window(QStringLiteral("mixer")), "contentView"_sel);
        return hk::items(rt::send<Obj>(content, "subviews"_sel)).back();
    }
};

// Asks through the accessibility protocol rather than a getter of the class, so the cases see what
// an accessibility client would.
Obj attribute(rt::Id element, const char *name)
{
    return rt::send<Obj>(element, "accessibilityAttributeValue:"_sel, hk::str(name).get());
}

QString nameOf(rt::Id object, const char *selector = "name")
{
    return hk::qstr(rt::send<Obj>(object, rt::sel(selector)));
}

// A view drawn alone into a bitmap, as the in-host code renders host views; y runs down.
QImage renderView(rt::Id view)
{
    const rt::Rect bounds = rt::send<rt::Rect>(view, "bounds"_sel);
    const Obj bitmap = rt::send<Obj>(view, "bitmapImageRepForCachingDisplayInRect:"_sel, bounds);
    rt::send(view, "cacheDisplayInRect:toBitmapImageRep:"_sel, bounds, bitmap.get());
    return hk::imageOf(rt::send<Obj>(bitmap, "CGImage"_sel)).convertToFormat(QImage::Format_ARGB32);
}

// QColor keeps 16 bits a channel, so comparing with a pixel read from an 8-bit image works for
// channels that are whole 255ths: 90/255 becomes 23130 here, and a pixel value of 90 becomes 90 x
// 257, the same.
QColor qcolor(rt::Id color)
{
    const Color c = hk::srgbOf(color);
    return QColor::fromRgbF(float(c.r), float(c.g), float(c.b));
}

// Has the signature of a colour getter, so that it can stand in for a real one when
// implementations are exchanged.
Obj greenColor(rt::Id, rt::Sel)
{
    return hk::makeColor(Color::srgb(0, 1, 0));
}

} // namespace

TEST(HostClasses, table_registersEveryClassOnce)
{
    InProcessHost host("12.0.1");
    // The names depend on the version, so the version asked for here has to be the one launched
    // above.
    const QStringList names = hostClassNames(QStringLiteral("12.0.1"));
    for (const char *required :
         {"ArrangeTrackHeaderSectionView", "ArrangeContentsSectionView", "CLgSectionView",
          "CLgDocwContentView", "TrackHeaderConfigController", "MAMixerModelAdapter", "MAStripNode",
          "MATextNode", "MAButtonNode", "MAScaleNode", "MAScaleTick", "CLgRupertContentsView",
          "MixerLegendView", "ChannelStripConfigController"}) {
        EXPECT_TRUE(names.contains(QLatin1String(required))) << required;
        EXPECT_TRUE(rt::lookUpClass(required)) << required;
    }
    // Registered already: every row is refused a second time and the first classes stay.
    EXPECT_EQ(registerHostClasses(QStringLiteral("12.0.1")), names);
    EXPECT_TRUE(rt::lookUpClass("MAView")->isSubclassOf(rt::lookUpClass("NSView")));
}

TEST(HostClasses, trackHeaders_answerWhatTheArrangeColouringReads)
{
    InProcessHost host("12.0.1");
    const Obj headers = host.section(1);
    ASSERT_EQ(std::string(rt::className(headers)), "ArrangeTrackHeaderSectionView");
    const std::vector<Obj> rows = hk::items(rt::send<Obj>(headers, "accessibilityChildren"_sel));
    const hostmodel::Song demo = hostmodel::Song::demo();
    // Stops the case on a mismatch, since the loop below uses one index for both the rows and the
    // demo's tracks.
    ASSERT_EQ(rows.size(), demo.tracks.size());
    EXPECT_EQ(hk::items(attribute(headers, "AXChildren")).size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        // The size comes wrapped in a value object and is unwrapped with sizeValue; its height has
        // to be the model's track height unchanged.
        EXPECT_EQ(rt::send<rt::Size>(attribute(rows[i], "AXSize"), "sizeValue"_sel).height,
                  demo.tracks[i].height);
        EXPECT_EQ(rt::send<bool>(rows[i], "isSelected"_sel), demo.tracks[i].selected);
        bool triangle = false;
        // The triangle may be any of the row's children, so all of them are searched. It has to be
        // there for a folder track and missing for every other kind.
        for (const Obj &child : hk::items(rt::send<Obj>(rows[i], "accessibilityChildren"_sel)))
            triangle =
                triangle || hk::qstr(attribute(child, "AXRole")) == QLatin1String("AXDisclosureTriangle");
        EXPECT_EQ(triangle, demo.tracks[i].isFolder());
    }

    // The configuration of the header's window, asked through the view's parent.
    const Obj fenster = rt::send<Obj>(rt::send<Obj>(headers, "parentView"_sel), "fenster"_sel);
    const Obj config = rt::send<Obj>(rt::lookUpClass("TrackHeaderConfigController"),
                                     "createSaveConfigDict:"_sel, fenster.get());
    const std::vector<Obj> shown = hk::items(hk::objectForKey(config, QStringLiteral("trackelemShow")));
    // At least 15 flags have to be there before one is read by its index.
    ASSERT_GT(shown.size(), 14u);
    EXPECT_TRUE(rt::send<bool>(shown[12], "boolValue"_sel));
    EXPECT_TRUE(rt::send<bool>(hk::objectForKey(config, QStringLiteral("isshowtrnums")), "boolValue"_sel));

    // The song identifier reaches the mixer model adapter.
    const std::int64_t songID = rt::send<std::int64_t>(
        rt::send<Obj>(rt::send<Obj>(headers, "docManager"_sel), "songDocument"_sel), "songID"_sel);
    const Obj adapter = rt::send<Obj>(rt::send<Obj>(rt::lookUpClass("MAMixerModelAdapter"), "alloc"_sel),
                                      "initWithSongID:"_sel, songID);
    // Zero is the answer for a song without control surface bars, and also for an adapter that
    // found no song.
    EXPECT_EQ(rt::send<std::int64_t>(adapter, "numberOfControlSurfaceBars"_sel), 0);
    EXPECT_TRUE(rt::send<Obj>(headers, "song"_sel));
}

TEST(HostClasses, colourBars_lieWhereTheyAreSampled)
{
    // The column the colouring reads: 5 x control surface bars + 1 when those are shown, 2 when
    // they are hidden; the bars at all only when the colour bar element is shown.
    const struct
    {
        int controlSurfaceBars;
        bool barsShown;
        bool colourBarsShown;
        // The first two columns follow from 5 x 0 + 1 = 1 and 5 x 3 + 1 = 16. The third case still
        // has 3 bars but hides them, so column 2 is read. The last reads column 1 with the colour
        // bars off and expects some other colour there.
        int column;
    } cases[] = {{0, true, true, 1}, {3, true, true, 16}, {3, false, true, 2}, {0, true, false, 1}};
    int round = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(round++);
        hostmodel::Song song = hostmodel::Song::demo();
        song.controlSurfaceBars = c.controlSurfaceBars;
        song.headerConfig.elementsShown[hostmodel::TrackHeaderConfig::kControlSurfaceBars] = c.barsShown;
        song.headerConfig.elementsShown[hostmodel::TrackHeaderConfig::kColorBars] = c.colourBarsShown;
        // Each case gets a host of its own, launched with the changed song and gone before the
        // next round starts.
        InProcessHost host("12.0.1", &song);
        const Obj headers = host.section(1);
        const QImage image = renderView(headers);
        // The rows' heights differ, so each row's top is the sum of the heights before it. The
        // sample lies 2 pixels below that top: after a first row 60 high, for example, the second
        // would be read at y = 62.
        double top = 0;
        for (std::size_t i = 0; i < song.tracks.size(); ++i) {
            const QColor bar = qcolor(rt::send<Obj>(headers, "trackColorOfRow:"_sel, std::int64_t(i)));
            const QColor read = image.pixelColor(c.column, int(top) + 2);
            // Checks both directions at once: the pixel has to equal the row's colour when the
            // bars are shown and has to differ from it when they are hidden.
            EXPECT_EQ(read == bar, c.colourBarsShown) << "row " << i;
            top += song.tracks[i].height;
        }
    }
}

TEST(HostClasses, contents_answerRegionsAndTheRulerHasThreeTickLengths)
{
    InProcessHost host("12.0.1");
    const Obj contents = host.section(3);
    const std::vector<Obj> lanes = hk::items(attribute(contents, "AXChildren"));
    const hostmodel::Song demo = hostmodel::Song::demo();
    // One lane more than there are tracks: the last one holds the cycle region and is looked at
    // after the loop.
    ASSERT_EQ(lanes.size(), demo.tracks.size() + 1);
    const Obj window = host.app->window(QStringLiteral("arrange"));
    for (std::size_t i = 0; i < demo.tracks.size(); ++i) {
        const std::vector<Obj> regions = hk::items(rt::send<Obj>(lanes[i], "accessibilityChildren"_sel));
        ASSERT_EQ(regions.size(), demo.tracks[i].regions.size());
        for (std::size_t g = 0; g < regions.size(); ++g) {
            EXPECT_EQ(nameOf(attribute(regions[g], "AXDescription"), "description"),
                      demo.tracks[i].regions[g].name);
            // Screen position back to the contents view: the region starts at its bar.
            const rt::Point screen =
                rt::send<rt::Point>(attribute(regions[g], "AXPosition"), "pointValue"_sel);
            // The window converts rectangles, so the point is carried as the origin of a 1 x 1
            // rectangle.
            const rt::Rect inWindow =
                rt::send<rt::Rect>(window, "convertRectFromScreen:"_sel, rt::Rect{screen, {1, 1}});
            // No source view means that the rectangle is in window coordinates, which is what the
            // previous conversion gave.
            const rt::Rect inView =
                rt::send<rt::Rect>(contents, "convertRect:fromView:"_sel, inWindow, rt::Value());
            // Bar 1 starts 4 from the left edge and a bar is 48 wide, so a region at bar 3 has to
            // start at 4 + 2 x 48 = 100.
            EXPECT_EQ(inView.origin.x, std::round(4 + (demo.tracks[i].regions[g].startBar - 1) * 48));
        }
    }
    const std::vector<Obj> cycle = hk::items(rt::send<Obj>(lanes.back(), "accessibilityChildren"_sel));
    ASSERT_EQ(cycle.size(), 1u);
    EXPECT_EQ(hk::qstr(attribute(cycle[0], "AXDescription")), QStringLiteral("cycle region"));

    // The ruler above the tracks: bar, beat and division ticks of three lengths from its bottom.
    const Obj ruler =
        rt::send<Obj>(rt::send<Obj>(contents, "parentView"_sel), "sectionView:"_sel, std::int64_t(2));
    ASSERT_EQ(std::string(rt::className(ruler)), "CLgRulerView");
    const QImage image = renderView(ruler);
    // Counts the light pixels of one column from the bottom row upwards and stops at the first
    // dark one. The height is tested first, so a column that is light all the way up ends the
    // count before a row outside the image is read.
    const auto tickLength = [&](int x) {
        int n = 0;
        while (n < image.height() && image.pixelColor(x, image.height() - 1 - n).lightness() > 120)
            ++n;
        return n;
    };
    // The three columns are 484, 496 and 487: ten bars of 48 after the margin of 4, then a beat of
    // 12 or a division of 3 further on.
    EXPECT_EQ(tickLength(4 + 48 * 10), 14);     // bar 11
    EXPECT_EQ(tickLength(4 + 48 * 10 + 12), 9); // its second beat
    EXPECT_EQ(tickLength(4 + 48 * 10 + 3), 5);  // a division
}

TEST(HostClasses, mixer_offersItsNodeTreeAndDataSource)
{
    InProcessHost host("12.0.1");
    const Obj view = host.mixerView();
    ASSERT_EQ(std::string(rt::className(view)), "CLgRupertContentsView");
    const Obj mixer = rt::send<Obj>(view, "rootNode"_sel);
    const std::vector<Obj> strips = hk::items(rt::send<Obj>(mixer, "childrenArray"_sel));
    const hostmodel::Song demo = hostmodel::Song::demo();
    ASSERT_EQ(strips.size(), demo.strips.size());
    const Obj dataSource = rt::send<Obj>(rt::send<Obj>(mixer, "controller"_sel), "dataSource"_sel);
    for (std::size_t i = 0; i < strips.size(); ++i) {
        SCOPED_TRACE(i);
        const Obj strip = strips[i];
        EXPECT_EQ(std::string(rt::className(strip)), "MAStripNode");
        // Compares the pointers: the strip has to name the very node whose children were listed,
        // not merely an equal one.
        EXPECT_EQ(rt::send<Obj>(strip, "parent"_sel).get(), mixer.get());
        const Obj represented = rt::send<Obj>(strip, "representedObject"_sel);
        const Obj stripController = rt::send<Obj>(strip, "controller"_sel);
        // The strip's kind is asked of the data source of the strip's own controller, while the
        // colour below comes from that of the mixer's controller. The represented object is the
        // key for both.
        EXPECT_EQ(rt::send<std::int64_t>(rt::send<Obj>(stripController, "dataSource"_sel), "typeOfStrip:"_sel,
                                         represented.get()),
                  std::int64_t(demo.strips[i].kind));
        EXPECT_TRUE(rt::send<Obj>(dataSource, "colorOfStrip:highlighted:"_sel, represented.get(), false));
        EXPECT_EQ(rt::send<std::int64_t>(strip, "highlightState"_sel) != 0, demo.strips[i].selected);
        QStringList names;
        for (const Obj &child : hk::items(rt::send<Obj>(strip, "childrenArray"_sel)))
            names.append(nameOf(child));
        // These children are expected on strips of every kind. The disclosure child is checked
        // apart from them, because just folder strips have one.
        for (const char *label : {"name", "number", "label", "setting", "output"})
            EXPECT_TRUE(names.contains(QLatin1String(label))) << label;
        EXPECT_EQ(names.contains(QStringLiteral("disclosure")),
                  demo.strips[i].kind == hostmodel::TrackKind::Folder);
    }
    // An insert slot represents its plug-in by its codes, the component's subtype as its type and
    // its type as its subtype; its set has two segments.
    Obj insert;
    // Several children can be called "insert"; the test on the variable keeps the first, which
    // belongs to inserts[0] of the demo's strip.
    for (const Obj &child : hk::items(rt::send<Obj>(strips[0], "childrenArray"_sel)))
        if (nameOf(child) == QLatin1String("insert") && !insert)
            insert = child;
    ASSERT_TRUE(insert);
    EXPECT_EQ(nameOf(insert, "assetSetPath"), QStringLiteral("Buttons.AudioPlugIn"));
    EXPECT_EQ(rt::send<std::int64_t>(insert, "numberOfSegments"_sel), 2);
    const Obj plugIn = rt::send<Obj>(insert, "representedObject"_sel);
    EXPECT_EQ(rt::send<std::int64_t>(plugIn, "type"_sel), std::int64_t(demo.strips[0].inserts[0].subType));
    EXPECT_EQ(rt::send<std::int64_t>(plugIn, "subType"_sel), std::int64_t(demo.strips[0].inserts[0].type));
    // The fader scale's 0 dB tick.
    bool zero = false;
    // The strip's scale nodes are found by class and not by name. One large tick that has both the
    // type and the position is enough, and the position is compared exactly, so a change in the
    // scale's layout shows up here.
    for (const Obj &child : hk::items(rt::send<Obj>(strips[0], "childrenArray"_sel))) {
        if (!rt::isKindOfClass(child, rt::lookUpClass("MAScaleNode")))
            continue;
        for (const Obj &tick : hk::items(rt::send<Obj>(child, "largeScaleTicks"_sel)))
            zero = zero || (rt::send<std::int64_t>(tick, "type"_sel) == 1 &&
                            rt::send<double>(tick, "defaultYPosition"_sel) == 101.0);
    }
    EXPECT_TRUE(zero);
    // The mixer window's configuration, through the view's delegate.
    const Obj fenster = rt::send<Obj>(rt::send<Obj>(view, "delegate"_sel), "mixerFENSTER"_sel);
    const Obj config = rt::send<Obj>(rt::lookUpClass("ChannelStripConfigController"),
                                     "createSaveConfigDict:"_sel, fenster.get());
    EXPECT_TRUE(rt::send<bool>(hk::items(hk::objectForKey(config, QStringLiteral("isMixThing")))[44],
                               "boolValue"_sel));
}

TEST(HostClasses, documentDidOpen_namesTheDocumentWithItsArrangeView)
{
    std::vector<Obj> notes;
    const Obj center = rt::send<Obj>(rt::lookUpClass("NSNotificationCenter"), "defaultCenter"_sel);
    // Registered before the host is launched, so that a notice posted during the launch itself
    // would be caught and fail the check that follows it.
    const Obj token = rt::send<Obj>(center, "addObserverForName:object:queue:usingBlock:"_sel,
                                    hk::str("CLgDocumentControllerNotification_documentDidOpen").get(),
                                    rt::Value(), rt::Value(), hk::block([&](rt::Args args) -> rt::Value {
                                                                  notes.push_back(args[0].toObject());
                                                                  return {};
                                                              }).get());
    InProcessHost host("12.0.1");
    EXPECT_TRUE(notes.empty()) << "posted after the launch has been handled";
    // The notice is queued on the main queue during the launch; draining the queue delivers it to
    // the block above.
    hk::testing::drainMainQueue();
    ASSERT_EQ(notes.size(), 1u);
    const Obj document =
        hk::objectForKey(rt::send<Obj>(notes[0], "userInfo"_sel), QStringLiteral("CLgSongDocument"));
    // A listener gets from the notice to the arrange view by this route: the document, its
    // manager, then the visible views. The views therefore have to be set by the time the notice
    // is delivered.
    const Obj views =
        rt::send<Obj>(rt::send<Obj>(document, "unilibDocManager"_sel), "visibleUnilibViews"_sel);
    EXPECT_EQ(std::string(rt::className(hk::items(views).front())), "CLgArrangeView");
    // The block holds the vector by reference, so the observer is taken out before the vector goes
    // out of scope.
    rt::send(center, "removeObserver:"_sel, token.get());
}

TEST(HostClasses, arrangeDrawing_isTheSameSentOrCalled)
{
    InProcessHost host("12.0.1");
    const Obj window = host.app->window(QStringLiteral("arrange"));
    const QImage sent = renderArrangeContent(window);
    const QImage called = renderArrangeContentDirectly(window);
    // Draws the same window a second time through the other route; both pictures have to agree in
    // every pixel.
    ASSERT_EQ(sent.size(), QSize(1000, 560));
    // Two empty pictures would be equal as well, so a pixel of the workspace is checked first. The
    // size asserted above puts (900, 500) inside the image.
    EXPECT_EQ(sent.pixelColor(900, 500), QColor(46, 46, 46)) << "the workspace is drawn";
    EXPECT_TRUE(sent == called);
}

TEST(HostClasses, replacedMixerGetter_changesTheStrips)
{
    InProcessHost host("12.0.1");
    // Renders the mixer anew on each call, so the two readings show the getter in force at that
    // moment.
    const auto stripPixel = [&] {
        return renderView(host.mixerView()).pixelColor(10, 250);
    };
    const QColor before = stripPixel();
    // Replaced by exchange and put back, so the case can run again in this process.
    rt::Class *strip = rt::lookUpClass("MAStripNode");
    static const rt::MethodDefinition green[] = {rt::def<&greenColor>("testGreenBackgroundColor")};
    // The class outlives the host, so its methods can be added just once per process. Being
    // static, the count stays 1 when the case is repeated, where adding again would find the
    // method already there.
    static const int added = rt::addMethods(strip, green);
    ASSERT_EQ(added, 1);
    rt::Method *original = strip->instanceMethod("backgroundColor"_sel);
    rt::Method *replacing = strip->instanceMethod("testGreenBackgroundColor"_sel);
    ASSERT_TRUE(original && replacing);
    // Swaps the code behind the two selectors: backgroundColor now runs greenColor. A second
    // exchange of the same pair undoes it, so the calls have to stay in balance.
    rt::exchangeImplementations(original, replacing);
    const QColor after = stripPixel();
    // Put back before the results are checked, so later cases get the original getter even if an
    // expectation here fails.
    rt::exchangeImplementations(original, replacing);
    EXPECT_NE(after, before);
    EXPECT_EQ(after, QColor(0, 255, 0));
}

namespace {

// The first node of that class under the node, depth first.
Obj findNode(rt::Id node, const char *className)
{
    // The starting node itself is not tested. Each child is compared before its own children are
    // searched, so a match higher up in a branch wins over one below it.
    for (const Obj &child : hk::items(rt::send<Obj>(node, "childrenArray"_sel))) {
        if (rt::className(child) == className)
            return child;
        if (Obj found = findNode(child, className))
            return found;
    }
    return {};
}

} // namespace

// A sublayer placed on a node's presentation layer as the in-host code places its image layers
// (its bounds, position and anchor point copied from the layer) shows over the node's frame.
TEST(HostClasses, presentationLayer_sublayerShowsOverItsNode)
{
    InProcessHost host("12.0.1");
    const Obj view = host.mixerView();
    const Obj shape = findNode(rt::send<Obj>(view, "rootNode"_sel), "MAShapeNode");
    ASSERT_TRUE(shape);
    const Obj p = presentationLayer(shape);
    const Obj red = rt::send<Obj>(rt::lookUpClass("CALayer"), "layer"_sel);
    rt::send(red, "setBounds:"_sel, rt::send<rt::Rect>(p, "bounds"_sel));
    rt::send(red, "setPosition:"_sel, rt::send<rt::Point>(p, "position"_sel));
    // A layer's position is where its anchor point lies in the parent. Copying the position
    // without the anchor point would shift the sublayer whenever the two layers' anchors differ.
    rt::send(red, "setAnchorPoint:"_sel, rt::send<rt::Point>(p, "anchorPoint"_sel));
    rt::send(red, "setBackgroundColor:"_sel, hk::makeCGColor(Color::srgb(1, 0, 0)).get());
    rt::send(p, "addSublayer:"_sel, red.get());
    const QImage image = renderView(view);
    const rt::Rect frame = rt::send<rt::Rect>(shape, "frame"_sel);
    const double height = rt::send<rt::Rect>(view, "bounds"_sel).size.height;
    // Node coordinates run upwards and image rows downwards, so y is flipped: in a view 300 high,
    // y = 1 is read from row 298.
    const auto pixel = [&](double x, double y) {
        return image.pixelColor(int(x), int(height - y) - 1);
    };
    // Two opposite corners, each 1 inside the frame, show that the sublayer covers it. The two
    // points after them lie just left of the frame and just above it and must not be red, which
    // rules out a layer that is too large or misplaced.
    EXPECT_EQ(pixel(frame.origin.x + 1, frame.origin.y + 1), QColor(255, 0, 0));
    EXPECT_EQ(pixel(frame.origin.x + frame.size.width - 1, frame.origin.y + frame.size.height - 1),
              QColor(255, 0, 0));
    EXPECT_NE(pixel(frame.origin.x - 1, frame.origin.y + 1), QColor(255, 0, 0));
    EXPECT_NE(pixel(frame.origin.x + 1, frame.origin.y + frame.size.height + 1), QColor(255, 0, 0));
}

// The level meters' texture is made at the asked size times the scale, and the fader's update gives
// its knob child an image.
TEST(HostClasses, metersAndFader_answerTheirOwnTextureAndKnob)
{
    InProcessHost host("12.0.1");
    const Obj texture = rt::send<Obj>(rt::lookUpClass("MALevelNodeBackgroundTextureCache"),
                                      "backgroundTextureNamed:withSize:constentScale:"_sel,
                                      hk::str("meter").get(), rt::Size{10, 100}, 2.0);
    ASSERT_TRUE(texture);
    EXPECT_EQ(CGImageGetWidth(texture), 20u);
    EXPECT_EQ(CGImageGetHeight(texture), 200u);

    const Obj fader = findNode(rt::send<Obj>(host.mixerView(), "rootNode"_sel), "MAFaderNode");
    ASSERT_TRUE(fader);
    const Obj knob = rt::send<Obj>(fader, "childNodeWithName:"_sel, hk::str("fader knob").get());
    ASSERT_TRUE(knob);
    // The knob has no image until the fader is updated, so the image found afterwards must come
    // from that update.
    EXPECT_FALSE(rt::send<Obj>(knob, "contents"_sel));
    rt::send(fader, "updatePresentationObject:view:"_sel, presentationLayer(fader).get(),
             host.mixerView().get());
    const Obj contents = rt::send<Obj>(knob, "contents"_sel);
    ASSERT_TRUE(contents);
    // The image is as many pixels wide as the knob's frame is in points, so no scale is applied
    // here.
    EXPECT_EQ(CGImageGetWidth(contents), std::size_t(rt::send<rt::Rect>(knob, "frame"_sel).size.width));
    EXPECT_FALSE(rt::send<Obj>(fader, "childNodeWithName:"_sel, hk::str("no such child").get()));
}

namespace {

std::vector<QWindow *> visibleWindows()
{
    std::vector<QWindow *> windows;
    for (QWindow *w : QGuiApplication::topLevelWindows())
        if (w->isVisible())
            windows.push_back(w);
    // The pointers keep the order in which Qt lists its windows, so comparing two results checks
    // the identity and the order of the windows as well as their number.
    return windows;
}

} // namespace

// --show: opening a document must not unmap and map the windows again (without a window manager
// a newly mapped window over another stayed black until moved); the kept windows show the new song.
TEST(HostClasses, shownWindows_areKeptAndShowTheOpenedSong)
{
    InProcessHost host("12.0.1", nullptr, true);
    // Lets the windows become visible before they are listed.
    QCoreApplication::processEvents();
    const std::vector<QWindow *> before = visibleWindows();
    // Arrange, mixer and, from 11.1, the main window.
    ASSERT_EQ(before.size(), 3u);

    hostmodel::Song song = hostmodel::Song::demo();
    // A name unlike the first song's, so the titles tell whether a window has moved on to the new
    // document.
    song.name = QStringLiteral("Second Song");
    const QString path = QDir::home().filePath(QStringLiteral("second.logicx"));
    songfile::write(song, path);
    // Opens the project through the application's command handler, with the same kind of JSON
    // request that a client sends.
    const QJsonObject reply = host.app->handle(
        {{QStringLiteral("command"), QStringLiteral("open")}, {QStringLiteral("paths"), QJsonArray{path}}});
    ASSERT_TRUE(reply.value(QStringLiteral("ok")).toBool())
        << reply.value(QStringLiteral("error")).toString().toStdString();
    QCoreApplication::processEvents();

    // The same pointers in the same order: no window was closed and replaced by another.
    EXPECT_EQ(visibleWindows(), before);
    for (const char *name : {"arrange", "mixer", "main"}) {
        SCOPED_TRACE(name);
        const Obj window = host.app->window(QString::fromLatin1(name));
        const QString title = hk::qstr(rt::send<Obj>(window, "title"_sel));
        EXPECT_TRUE(title.startsWith(QStringLiteral("Second Song"))) << title.toStdString();
        QWindow *shown = nullptr;
        // Searches among the windows from before the opening, so a match shows that a kept window
        // has taken the new title.
        for (QWindow *w : before)
            if (w->title() == title)
                shown = w;
        ASSERT_NE(shown, nullptr);
        // Both pictures are brought to a format without alpha, so that just the visible colours
        // are compared.
        const QImage expected = hk::windowImage(window).convertToFormat(QImage::Format_RGB32);
        // Painting follows on the event loop; the bound only ends a hang.
        QImage painted;
        QDeadlineTimer deadline(10000);
        // Each round handles events for up to 50 ms and then grabs the window from the screen. The
        // loop ends at the first grab that matches, or after 10 seconds, and the comparison after
        // it then reports the failure.
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            painted =
                shown->screen()->grabWindow(shown->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        } while (painted != expected && !deadline.hasExpired());
        // Checked separately, so a window of the wrong size can be told from one with the wrong
        // content.
        EXPECT_EQ(painted.size(), expected.size());
        EXPECT_TRUE(painted == expected);
    }
}

// The host's image tint: a colour recolours the shape keeping its alpha; no colour gives the image
// back as it was, not blackened.
TEST(HostClasses, imageWithColor_tintsWithAColourAndCopiesWithoutOne)
{
    InProcessHost host("12.0.1");
    // One opaque coloured pixel and one fully transparent one are enough to tell a recoloured
    // shape from a filled rectangle.
    QImage pixels(2, 1, QImage::Format_ARGB32);
    pixels.setPixelColor(0, 0, QColor(200, 100, 50, 255));
    pixels.setPixelColor(1, 0, QColor(0, 0, 0, 0));
    const Obj image =
        rt::send<Obj>(rt::send<Obj>(rt::lookUpClass("NSImage"), "alloc"_sel), "initWithCGImage:size:"_sel,
                      hk::makeCGImage(pixels).get(), rt::Size{2, 1});
    // The three arguments are left empty, so the image is asked for without a target rectangle, a
    // context or hints.
    const auto pixelsOf = [](rt::Id tinted) {
        return hk::imageOf(rt::send<Obj>(tinted, "CGImageForProposedRect:context:hints:"_sel, rt::Value(),
                                         rt::Value(), rt::Value()))
            .convertToFormat(QImage::Format_ARGB32);
    };
    const Obj untinted = rt::send<Obj>(image, "imageWithColor:"_sel, rt::Value());
    ASSERT_TRUE(untinted);
    // Even without a colour the answer has to be an object of its own, so a caller that goes on to
    // change it leaves the original alone.
    EXPECT_NE(untinted.get(), image.get());
    EXPECT_EQ(pixelsOf(untinted).pixelColor(0, 0), QColor(200, 100, 50, 255));
    // Just the alpha is compared, since the colour of a fully transparent pixel cannot be seen.
    EXPECT_EQ(pixelsOf(untinted).pixelColor(1, 0).alpha(), 0);
    const Obj green = rt::send<Obj>(image, "imageWithColor:"_sel, hk::makeColor(Color::srgb(0, 1, 0)).get());
    // The colour is replaced and not mixed: (200, 100, 50) becomes exactly (0, 255, 0), where
    // multiplying the two would have given (0, 100, 0).
    EXPECT_EQ(pixelsOf(green).pixelColor(0, 0), QColor(0, 255, 0, 255));
    EXPECT_EQ(pixelsOf(green).pixelColor(1, 0).alpha(), 0);
}
