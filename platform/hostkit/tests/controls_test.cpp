// Controls: values and states kept in cells (so replaced cell methods apply to every control),
// button types and alternate images, clicks, text fields, tables and outlines drawn from their
// data sources with background and grid colours, pop-up buttons, boxes, split and tab views.

#include "hostkit/drawing.h"
#include "hostkit/names.h"
#include "hostkit/views.h"
#include "testsupport/hostkitfixtures.h"

#include <gtest/gtest.h>

using namespace rt;
using namespace hktest;

namespace {

// Opaque, with channels of 0 or 1 in the tests below, so rendered pixels can be compared exactly:
// srgb(0, 0, 1) reads back as 0xFF0000FF.
Obj srgb(double r, double g, double b)
{
    return send<Obj>(cls("NSColor"), "colorWithSRGBRed:green:blue:alpha:"_sel, r, g, b, 1.0);
}

// The parameter cls hides the lookup function of the same name, which is why the call below spells
// out hktest::cls.
Obj control(const char *cls, Rect frame)
{
    return send<Obj>(send<Obj>(hktest::cls(cls), "alloc"_sel), "initWithFrame:"_sel, frame);
}

Obj solidImage(QColor c, int w = 8, int h = 8)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    return send<Obj>(send<Obj>(cls("NSImage"), "alloc"_sel), "initWithCGImage:size:"_sel,
                     hk::makeCGImage(img).get(), Size{double(w), double(h)});
}

// Draws a view alone into an image of its size (row 0 at the top).
QImage render(rt::Id view)
{
    const Rect b = send<Rect>(view, "bounds"_sel);
    const Obj rep = send<Obj>(view, "bitmapImageRepForCachingDisplayInRect:"_sel, b);
    send(view, "cacheDisplayInRect:toBitmapImageRep:"_sel, b, rep.get());
    // The pixels come back through PNG data, so the result is an image of its own that no longer
    // depends on the view or the bitmap.
    return QImage::fromData(hk::bytes(send<Obj>(rep, "representationUsingType:properties:"_sel, 4, nullptr)),
                            "PNG");
}

// Counts exact matches only. The blended edge pixels of antialiased text do not count, so callers
// ask for a modest minimum and never an exact number.
int countPixels(const QImage &img, unsigned color)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += pixelAt(img, x, y) == color;
    return n;
}

// Filled by the replacement below, in order of calls; a test that uses it clears it first.
std::vector<std::int64_t> g_states;
Value recordingSetState(Id self, Sel, std::int64_t s)
{
    g_states.push_back(s);
    // Sent under the recorder's own name. Once the two methods are exchanged, that name leads to
    // the original; before the exchange this line would call itself without end.
    return send(self, "recordingSetState:"_sel, s); // the original, after the exchange
}

// Shared by every button that sends clicked:, so a test resets it and then reads a running total.
int g_clicks = 0;
void clicked(Id, Sel, Id)
{
    ++g_clicks;
}

// A data source of three rows for tables, and a two-level tree for outlines.
std::int64_t rowCount(Id, Sel, Id)
{
    return 3;
}
// The column is ignored, so both columns of a table show the same text for a row.
Obj rowValue(Id, Sel, Id, Id, std::int64_t row)
{
    return hk::str(QStringLiteral("row %1").arg(row));
}
Obj g_root = nullptr;
std::int64_t childCount(Id, Sel, Id, Id item)
{
    // A nil item stands for the root, with the two children A and B. A has two children of its
    // own, and the other items have none.
    return item ? (hk::qstr(item) == "A" ? 2 : 0) : 2;
}
Obj childOf(Id, Sel, Id, std::int64_t i, Id item)
{
    // Static, so each question about an item gets the same object back and an item can be handed
    // to the outline again later.
    static const Obj a = hk::str("A"), b = hk::str("B"), a1 = hk::str("A1"), a2 = hk::str("A2");
    if (!item)
        return i == 0 ? a : b;
    // Answers A's children for whatever parent is given. That holds only because childCount
    // reports none for items other than A; a second expandable item would need its own case here.
    return i == 0 ? a1 : a2;
}
bool expandable(Id, Sel, Id, Id item)
{
    return hk::qstr(item) == "A";
}
Obj itemValue(Id, Sel, Id, Id, Id item)
{
    // Items are strings, so an item serves as its own displayed value.
    return Obj(item);
}

Class *sourceClass()
{
    // Built on the first call and kept, so the class name is registered once however many tests
    // ask for it. The same class answers tables and outlines and is the target of button clicks.
    static Class *c = ClassBuilder("ControlsTestSource", cls("NSObject"))
                          .method(def<&rowCount>("numberOfRowsInTableView:"))
                          .method(def<&rowValue>("tableView:objectValueForTableColumn:row:"))
                          .method(def<&childCount>("outlineView:numberOfChildrenOfItem:"))
                          .method(def<&childOf>("outlineView:child:ofItem:"))
                          .method(def<&expandable>("outlineView:isItemExpandable:"))
                          .method(def<&itemValue>("outlineView:objectValueForTableColumn:byItem:"))
                          .method(def<&clicked>("clicked:"))
                          .registerClass();
    return c;
}

} // namespace

TEST(Buttons, stateGoesThroughTheCellSoReplacementsSeeIt)
{
    // Replace -[NSButtonCell setState:] the way in-host code does (exchange with a recording one).
    Class *cell = cls("NSButtonCell");
    ASSERT_TRUE(
        cell->addMethod("recordingSetState:"_sel, imp<&recordingSetState>, types<&recordingSetState>()));
    // From here on setState: runs the recorder and recordingSetState: runs the original. The
    // exchange acts on the class, so it touches every button cell and not just the one below.
    exchangeImplementations(cell->instanceMethod("setState:"_sel),
                            cell->instanceMethod("recordingSetState:"_sel));
    g_states.clear();
    const Obj button = control("NSButton", NSMakeRect(0, 0, 40, 20));
    send(button, "setState:"_sel, 1);
    // The message went to the button, while the exchange was made on its cell. One recorded entry
    // shows that the button passes the state on, and does so exactly once.
    EXPECT_EQ(g_states, std::vector<std::int64_t>{1});
    EXPECT_EQ(send<std::int64_t>(button, "state"_sel), 1);
    // A second exchange restores the original order. The checks above are EXPECTs, which carry on
    // after a failure, so a failed one does not skip this line.
    exchangeImplementations(cell->instanceMethod("setState:"_sel),
                            cell->instanceMethod("recordingSetState:"_sel));
}

// Of the three rows, only the one whose showsStateBy is 1 turns blue when on. With 8 or 0 the
// button keeps its red normal image, although an alternate image is set.
TEST(Buttons, typesDecideWhetherTheAlternateImageShows_table)
{
    struct Case
    {
        std::int64_t type;
        std::int64_t showsStateBy;
        unsigned onColor; // what shows while on
    };
    for (const Case c : {Case{2, 1, 0xFF0000FFu}, Case{6, 8, 0xFFFF0000u}, Case{0, 0, 0xFFFF0000u}}) {
        const Obj button = control("NSButton", NSMakeRect(0, 0, 20, 20));
        send(button, "setButtonType:"_sel, c.type);
        // Without a border, the sampled middle of the 20 x 20 button shows the image alone.
        send(button, "setBordered:"_sel, false);
        send(button, "setImage:"_sel, solidImage(Qt::red).get());
        send(button, "setAlternateImage:"_sel, solidImage(Qt::blue).get());
        const Obj buttonCell = send<Obj>(button, "cell"_sel);
        EXPECT_EQ(send<std::int64_t>(buttonCell, "showsStateBy"_sel), c.showsStateBy) << c.type;
        // While off, all three types have to show the normal image; the state is changed only
        // after this.
        EXPECT_EQ(pixelAt(render(button), 10, 10), 0xFFFF0000u) << c.type;
        send(button, "setState:"_sel, 1);
        EXPECT_EQ(pixelAt(render(button), 10, 10), c.onColor) << c.type;
    }
}

TEST(Buttons, clickTogglesAndSendsTheAction)
{
    g_clicks = 0;
    // Held here for the whole test, because AppKit controls do not keep their target alive.
    const Obj target = send<Obj>(sourceClass(), "new"_sel);
    const Obj check = send<Obj>(cls("NSButton"), "checkboxWithTitle:target:action:"_sel,
                                hk::str("Don't show this again").get(), target.get(), "clicked:"_sel);
    // One simulated click has to do two things: flip the checkbox's state from 0 to 1 and send the
    // action.
    send(check, "performClick:"_sel, nullptr);
    EXPECT_EQ(send<std::int64_t>(check, "state"_sel), 1);
    EXPECT_EQ(g_clicks, 1);
    const Obj push = send<Obj>(cls("NSButton"), "buttonWithTitle:target:action:"_sel, hk::str("Help").get(),
                               target.get(), "clicked:"_sel);
    send(push, "performClick:"_sel, nullptr);
    EXPECT_EQ(send<std::int64_t>(push, "state"_sel), 0); // a momentary button keeps no state
    EXPECT_EQ(g_clicks, 2);
    // A button's cell keeps its background colour; layers round the control.
    send(send<Obj>(push, "cell"_sel), "setBackgroundColor:"_sel, srgb(0, 1, 0).get());
    // The border goes so that its bezel does not cover the cell's background. Green pixels are
    // then counted, not sampled at one point, because the title covers some of them.
    send(push, "setBordered:"_sel, false);
    EXPECT_GT(countPixels(render(push), 0xFF00FF00u), 100);
}

TEST(TextFields, colourAndBackground)
{
    const Obj field = control("NSTextField", NSMakeRect(0, 0, 60, 20));
    send(field, "setStringValue:"_sel, hk::str("Audio").get());
    send(field, "setTextColor:"_sel, srgb(1, 0, 0).get());
    send(field, "setBackgroundColor:"_sel, srgb(0, 0, 1).get());
    send(field, "setDrawsBackground:"_sel, true);
    const QImage img = render(field);
    EXPECT_GT(countPixels(img, 0xFFFF0000u), 10);
    // Near the top right corner, clear of the text, so the plain background has to show there.
    EXPECT_EQ(pixelAt(img, 58, 1), 0xFF0000FFu);
    // The text was set on the field and is read from its cell, which is where the value is kept.
    EXPECT_EQ(hk::qstr(send<Obj>(send<Obj>(field, "cell"_sel), "stringValue"_sel)), "Audio");
    const Obj label = send<Obj>(cls("NSTextField"), "labelWithString:"_sel, hk::str("x").get());
    EXPECT_FALSE(send<bool>(label, "isEditable"_sel));
    EXPECT_FALSE(send<bool>(label, "drawsBackground"_sel));
}

TEST(Tables, rowsBackgroundAndGridColours)
{
    const Obj table = control("NSTableView", NSMakeRect(0, 0, 120, 60));
    const Obj source = send<Obj>(sourceClass(), "new"_sel);
    for (const char *id : {"name", "kind"}) {
        const Obj column = send<Obj>(send<Obj>(cls("NSTableColumn"), "alloc"_sel), "initWithIdentifier:"_sel,
                                     hk::str(id).get());
        send(column, "setWidth:"_sel, 50.0);
        send(table, "addTableColumn:"_sel, column.get());
    }
    send(table, "setDataSource:"_sel, source.get());
    send(table, "setBackgroundColor:"_sel, srgb(0, 0, 1).get());
    send(table, "setGridColor:"_sel, srgb(1, 0, 0).get());
    send(table, "setGridStyleMask:"_sel, 1);
    // Setting the data source is enough for the row count; no reload is asked for in this test.
    EXPECT_EQ(send<std::int64_t>(table, "numberOfRows"_sel), 3);
    const QImage img = render(table);
    // The first column is 50 wide and covers pixels 0 to 49, so its line falls on pixel 49. The
    // samples at x 110 lie to the right of both columns, where only the background is drawn.
    EXPECT_EQ(pixelAt(img, 49, 55), 0xFFFF0000u); // the vertical line at the first column's right edge
    EXPECT_EQ(pixelAt(img, 110, 55), 0xFF0000FFu);
    EXPECT_EQ(pixelAt(img, 110, 16), 0xFF0000FFu); // no horizontal lines with mask 1
    EXPECT_GT(countPixels(img, 0xFF000000u), 20);  // the rows' text
    // The identifier is a freshly made string, so columns have to be matched by content and not by
    // object.
    EXPECT_TRUE(send<Obj>(table, "tableColumnWithIdentifier:"_sel, hk::str("kind").get()));
}

// Rows are the visible items from top to bottom: A, B at first, then A, A1, A2, B once A is open.
// That is why row 2 is A2, row 3 is B, and collapsing A leads back to two rows.
TEST(Tables, outlineShowsChildrenOfExpandedItems)
{
    const Obj outline = control("NSOutlineView", NSMakeRect(0, 0, 100, 80));
    const Obj source = send<Obj>(sourceClass(), "new"_sel);
    const Obj column = send<Obj>(send<Obj>(cls("NSTableColumn"), "alloc"_sel), "initWithIdentifier:"_sel,
                                 hk::str("c").get());
    send(outline, "addTableColumn:"_sel, column.get());
    send(outline, "setOutlineTableColumn:"_sel, column.get());
    send(outline, "setDataSource:"_sel, source.get());
    send(outline, "reloadData"_sel);
    EXPECT_EQ(send<std::int64_t>(outline, "numberOfRows"_sel), 2);
    const Obj a = send<Obj>(outline, "itemAtRow:"_sel, 0);
    send(outline, "expandItem:"_sel, a.get());
    EXPECT_EQ(send<std::int64_t>(outline, "numberOfRows"_sel), 4);
    EXPECT_EQ(hk::qstr(send<Obj>(outline, "itemAtRow:"_sel, 2)), "A2");
    // Levels count from 0 at the top, so A1, in row 1, is at level 1.
    EXPECT_EQ(send<std::int64_t>(outline, "levelForItem:"_sel, send<Obj>(outline, "itemAtRow:"_sel, 1).get()),
              1);
    send(outline, "expandItem:"_sel, send<Obj>(outline, "itemAtRow:"_sel, 3).get()); // B is not expandable
    EXPECT_EQ(send<std::int64_t>(outline, "numberOfRows"_sel), 4);
    send(outline, "collapseItem:"_sel, a.get());
    EXPECT_EQ(send<std::int64_t>(outline, "numberOfRows"_sel), 2);
}

TEST(PopUps, selectedItemTitleAndTint)
{
    const Obj pop = control("NSPopUpButton", NSMakeRect(0, 0, 100, 22));
    send(pop, "addItemsWithTitles:"_sel,
         hk::array({hk::str("All"), hk::str("Drums"), hk::str("Bass")}).get());
    // Adding titles to an empty pop-up selects the first of them without being asked.
    EXPECT_EQ(send<std::int64_t>(pop, "indexOfSelectedItem"_sel), 0);
    send(pop, "selectItemWithTitle:"_sel, hk::str("Bass").get());
    EXPECT_EQ(hk::qstr(send<Obj>(pop, "titleOfSelectedItem"_sel)), "Bass");
    const Obj item = send<Obj>(pop, "selectedItem"_sel);
    const Obj attributed =
        send<Obj>(send<Obj>(cls("NSAttributedString"), "alloc"_sel), "initWithString:attributes:"_sel,
                  hk::str("Bass").get(),
                  hk::dictionary({{hk::str(NSForegroundColorAttributeName), srgb(0, 0, 1)}}).get());
    send(item, "setAttributedTitle:"_sel, attributed.get());
    // The tint is red while the attributed title is blue, so the counts below can tell which
    // colour reached which part. A tint that overrode the title would leave no blue at all.
    send(pop, "setContentTintColor:"_sel, srgb(1, 0, 0).get());
    send(pop, "setBordered:"_sel, false);
    const QImage img = render(pop);
    EXPECT_GT(countPixels(img, 0xFF0000FFu), 10); // the attributed title
    EXPECT_GT(countPixels(img, 0xFFFF0000u), 5);  // the arrow in the tint
    // The styled title belongs to an existing item and must not add one.
    EXPECT_EQ(send<std::int64_t>(send<Obj>(pop, "itemArray"_sel), "count"_sel), 3);
}

TEST(Containers, boxSplitAndTabViews)
{
    const Obj box = control("NSBox", NSMakeRect(0, 0, 30, 30));
    send(box, "setBoxType:"_sel, 4);
    send(box, "setBorderWidth:"_sel, 0.0);
    send(box, "setFillColor:"_sel, srgb(0, 1, 0).get());
    EXPECT_EQ(pixelAt(render(box), 15, 15), 0xFF00FF00u);

    // The width of 101 is two panes of 50 and a divider of 1: the left pane covers 0 to 50, and
    // the right one starts at 51.
    const Obj split = control("NSSplitView", NSMakeRect(0, 0, 101, 40));
    send(split, "setVertical:"_sel, true);
    // The panes start with empty frames, so the sizes checked below can only come from
    // adjustSubviews.
    const Obj left = control("NSView", NSZeroRect), right = control("NSView", NSZeroRect);
    send(split, "addSubview:"_sel, left.get());
    send(split, "addSubview:"_sel, right.get());
    send(split, "adjustSubviews"_sel);
    EXPECT_EQ(send<Rect>(left, "frame"_sel), NSMakeRect(0, 0, 50, 40));
    EXPECT_EQ(send<Rect>(right, "frame"_sel), NSMakeRect(51, 0, 50, 40));

    const Obj tabs = control("NSTabView", NSMakeRect(0, 0, 80, 60));
    send(tabs, "setTabViewType:"_sel, 6);
    const Obj first = send<Obj>(send<Obj>(cls("NSTabViewItem"), "alloc"_sel), "initWithIdentifier:"_sel,
                                hk::str("1").get());
    const Obj second = send<Obj>(send<Obj>(cls("NSTabViewItem"), "alloc"_sel), "initWithIdentifier:"_sel,
                                 hk::str("2").get());
    const Obj v1 = control("NSView", NSZeroRect), v2 = control("NSView", NSZeroRect);
    send(first, "setView:"_sel, v1.get());
    send(second, "setView:"_sel, v2.get());
    send(tabs, "addTabViewItem:"_sel, first.get());
    send(tabs, "addTabViewItem:"_sel, second.get());
    // The first item added becomes the selected one, and its view is put into the tab view
    // straight away.
    EXPECT_EQ(send<Obj>(v1, "superview"_sel).get(), tabs.get());
    send(tabs, "selectTabViewItemAtIndex:"_sel, 1);
    EXPECT_FALSE(send<Obj>(v1, "superview"_sel));
    // The newly shown view is given the whole 80 x 60, with nothing set aside for a strip of tabs
    // or a border in this type.
    EXPECT_EQ(send<Rect>(v2, "frame"_sel), NSMakeRect(0, 0, 80, 60));
    // There are two items, so 2 is one past the last index. It has to raise an exception and not
    // be ignored.
    EXPECT_THROW(send(tabs, "selectTabViewItemAtIndex:"_sel, 2), rt::Exception);
}
