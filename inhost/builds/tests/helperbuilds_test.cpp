// Which build of the bundle serves which host, and what each build's entry installs in which order.

#include "buildtables.h"
#include "helperbuilds.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Checks the builds as plain data, without registering a class or swapping a method. Host versions
// go through buildForHostVersion and forced names through buildNamed, while the tables are reduced
// to class or selector names and compared with written-out lists. Most of these comparisons
// include the order, because the rows are installed in table order. A row added, removed or moved
// in a table therefore needs the same change in the list here, and a change among the shared first
// rows touches the lists of three builds at once.
std::vector<std::string> namesOf(std::span<const bundle::CategoryRow> table)
{
    std::vector<std::string> names;
    for (const bundle::CategoryRow &row : table)
        names.emplace_back(row.categoryClass);
    return names;
}

// The base build's rows 1 to 30, which the 10.7, 10.7.5 and 11.1 builds begin with.
const std::vector<std::string> kFirstRows = {"NSString",
                                             "MAView",
                                             "MATextNode",
                                             "MAScaleNode",
                                             "MAStripNode",
                                             "MAScaleTick",
                                             "MAButtonNode",
                                             "MAPlanarPannerNode",
                                             "MADisplayNode",
                                             "_MAStereoPannerSpreadNode",
                                             "MAEQThumbnailNode",
                                             "MAKnobNode",
                                             "MAStereoPannerNode",
                                             "_MAStereoPannerCapNode",
                                             "_MACapNode",
                                             "MATextField",
                                             "MANodeView",
                                             "MASymbolButtonNode",
                                             "NSColor",
                                             "MAKitTableView",
                                             "MAKitTabView",
                                             "MAKitOutlineView",
                                             "NSButtonCell",
                                             "NSButton",
                                             "MASplitView",
                                             "NSTableView",
                                             "MAPopUpButton",
                                             "MALoopBrowserSegmentedTextLabelCell",
                                             "MAGainReductionMeterNode",
                                             "MALevelNodeBackgroundTextureCache"};

// Works on a copy, so the shared list stays as it is for the next table. The 11.1 build, for
// example, gives 30 shared rows and 16 of its own, 46 in all.
std::vector<std::string> firstRowsThen(std::vector<std::string> rest)
{
    std::vector<std::string> all = kFirstRows;
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

} // namespace

TEST(HelperBuilds, eachHostVersionGetsItsBuild)
{
    // The cases pin both sides of each boundary, such as 10.7.4 and 10.7.5, or 11.0.1 and 11.1.0.
    // A version with two parts, like 10.8, must work as well as one with three. The newest build
    // also serves 13.0, while a version below 10.5 and an empty one get no build.
    const struct
    {
        const char *version;
        const char *build; // null: none
    } cases[] = {
        {"10.5.0", "oldest"}, {"10.6.3", "oldest"}, {"10.7.0", "10.7"}, {"10.7.4", "10.7"},
        {"10.7.5", "10.7.5"}, {"10.7.9", "10.7.5"}, {"10.8", "10.8"},   {"10.8.1", "10.8"},
        {"11.0.1", "10.8"},   {"11.1.0", "11.1"},   {"11.2.0", "11.1"}, {"12.0.0", "11.1"},
        {"12.0.1", "11.1"},   {"12.2.1", "11.1"},   {"12.3.0", "11.1"}, {"13.0", "11.1"},
        {"10.4.9", nullptr},  {"", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        const helperbuilds::HelperBuild *build =
            helperbuilds::buildForHostVersion(QString::fromLatin1(c.version));
        // A null expectation is settled here, since the checks below read the build's name.
        if (!c.build) {
            EXPECT_EQ(build, nullptr);
            continue;
        }
        // Ends the test on null, because the next line dereferences the build.
        ASSERT_NE(build, nullptr);
        EXPECT_STREQ(build->name, c.build);
    }
}

TEST(HelperBuilds, buildNamed_knowsOnlyTheBundlesOwnBuilds)
{
    // These are the names that a test may put in the environment to force a build, so renaming one
    // also affects the tests that force it.
    for (const char *name : {"oldest", "10.7", "10.7.5", "10.8", "11.1"}) {
        SCOPED_TRACE(name);
        const helperbuilds::HelperBuild *build = helperbuilds::buildNamed(QString::fromLatin1(name));
        ASSERT_NE(build, nullptr);
        EXPECT_STREQ(build->name, name);
        // A plain file name in the bundle's Frameworks folder.
        EXPECT_FALSE(QString::fromLatin1(build->codeFile).contains(QLatin1Char('/')));
    }
    // Only a whole, exact name counts. 10.9 looks like a build but is none, ../10.8 holds a valid
    // name behind a path, and the last is a code file's name instead of a build's. None of them
    // may lead to a file being loaded.
    for (const char *name : {"", "10.9", "../10.8", "TintoraHelper10_8.so"})
        EXPECT_EQ(helperbuilds::buildNamed(QString::fromLatin1(name)), nullptr) << name;
}

TEST(HelperBuilds, entryTables_installInEachBuildsOrder)
{
    // The lists are compared whole, so a missing, extra or misplaced row fails. This build has 11
    // rows after the shared 30.
    EXPECT_EQ(namesOf(helperbuilds::table10_7_5()),
              firstRowsThen({"LiveLoopsDividerHeaderAndFooterColors", "LiveLoopsGridHeaderColors",
                             "LiveLoopsRowTriggerColors", "MANodeGridViewDrawingUtility",
                             "LiveLoopsSceneTriggerColors", "MATextFieldCell", "NSViewController",
                             "MAKitView", "MAPopUpButtonCell", "MAFaderNode", "MAShapeNode"}));
    // The 10.7 build differs from 10.7.5 in the middle: it has three rows for divider and column
    // trigger classes where 10.7.5 has the row and scene trigger colours. From MATextFieldCell on,
    // the two tables are the same.
    EXPECT_EQ(
        namesOf(helperbuilds::table10_7()),
        firstRowsThen({"LiveLoopsDividerHeaderAndFooterColors", "LiveLoopsGridHeaderColors",
                       "MALiveLoopsDividerNodeColors", "MALiveLoopsDividerColors",
                       "MALiveLoopsColumnTriggerNode", "MANodeGridViewDrawingUtility", "MATextFieldCell",
                       "NSViewController", "MAKitView", "MAPopUpButtonCell", "MAFaderNode", "MAShapeNode"}));
    // Compared with the base: the row trigger colour utility after the row trigger colours, the
    // shape node after NSView, the legend's controller last.
    EXPECT_EQ(
        namesOf(helperbuilds::table11_1()),
        firstRowsThen({"LiveLoopsGridHeaderColors", "LiveLoopsGeneralColors", "LiveLoopsGridClockColors",
                       "LiveLoopsDividerHeaderAndFooterColors", "LiveLoopsSceneTriggerColors",
                       "LiveLoopsRowTriggerColors", "LiveLoopsRowTriggerColorUtility", "MixerLegendView",
                       "NSView", "MAShapeNode", "MATextFieldCell", "NSViewController", "MAKitView",
                       "MAPopUpButtonCell", "MAFaderNode", "MixerLegendViewController"}));
}

TEST(HelperBuilds, olderHeaderAndTriggerRows_swapTheGettersThoseHostsHave)
{
    // Collects the selectors that the first target of the named row replaces, in their order. A
    // name the table lacks gives an empty list, which then fails the comparison of the caller
    // instead of crashing it.
    const auto pairsOf = [](std::span<const bundle::CategoryRow> table, std::string_view name) {
        std::vector<std::string> replaced;
        for (const bundle::CategoryRow &row : table) {
            // Comparing with a string_view compares the text. Two plain character pointers would
            // be compared by address.
            if (name == row.categoryClass) {
                for (const bundle::SwapPair &pair : row.targets.front().pairs)
                    replaced.emplace_back(pair.replaced);
            }
        }
        return replaced;
    };
    // The header row is short enough to be checked in full, order included. The longer trigger
    // rows below are checked by their size and by the getters that must not appear.
    EXPECT_EQ(
        pairsOf(helperbuilds::table10_7(), "LiveLoopsGridHeaderColors"),
        (std::vector<std::string>{"topPartBackgroundColor", "topPartLineColor", "bottomPartBackgroundColor",
                                  "bottomPartBottomLineColor", "bottomPartGlobalTrackLineColor"}));
    const std::vector<std::string> rowTrigger =
        pairsOf(helperbuilds::table10_7_5(), "LiveLoopsRowTriggerColors");
    const std::vector<std::string> sceneTrigger =
        pairsOf(helperbuilds::table10_7_5(), "LiveLoopsSceneTriggerColors");
    // The size and the absent names work together: the size alone would still pass if one getter
    // were exchanged for another, and the names alone would miss a getter that had been dropped.
    EXPECT_EQ(rowTrigger.size(), 10u);
    EXPECT_EQ(sceneTrigger.size(), 8u);
    for (const char *absent :
         {"borderHighlightedColor", "rowSeparatorHighlightedColor", "excessBackgroundColor"})
        EXPECT_EQ(std::count(rowTrigger.begin(), rowTrigger.end(), absent), 0) << absent;
    // The same check for the scene triggers, whose getters have other names, so the two lists of
    // absent names cannot be shared.
    for (const char *absent : {"flashColor", "mouseoverColor", "excessSceneTriggerBackgroundColor"})
        EXPECT_EQ(std::count(sceneTrigger.begin(), sceneTrigger.end(), absent), 0) << absent;
}

TEST(HelperBuilds, boundClasses_setEachBuildApartFromItsNeighbours)
{
    // A class of each build that the hosts of the build next to it lack.
    const struct
    {
        // A build binds only when the host has every class in its list, so a single class is
        // enough to keep it out of a neighbour's hosts. LiveLoopsGeneralColors, for example, is in
        // the 10.8 list but not in the 10.7.5 list, and a 10.7.9 host forced to take the 10.8
        // build fails on exactly that class.
        std::span<const char *const> bound;
        const char *own;
        bool present;
    } cases[] = {
        {helperbuilds::oldestBoundClasses(), "MASliderNode", true},
        {helperbuilds::oldestBoundClasses(), "MAFaderNode", false},
        {helperbuilds::boundClasses10_7(), "MALiveLoopsDividerColors", true},
        {helperbuilds::boundClasses10_7(), "LiveLoopsRowTriggerColors", false},
        {helperbuilds::boundClasses10_7_5(), "LiveLoopsRowTriggerColors", true},
        {helperbuilds::boundClasses10_7_5(), "MALiveLoopsDividerColors", false},
        {helperbuilds::boundClasses10_7_5(), "LiveLoopsGeneralColors", false},
        {helperbuilds::boundClasses10_8(), "LiveLoopsGeneralColors", true},
        {helperbuilds::boundClasses10_8(), "MANodeGridViewDrawingUtility", false},
        {helperbuilds::boundClasses11_1(), "LiveLoopsRowTriggerColorUtility", true},
        {helperbuilds::boundClasses10_8(), "LiveLoopsRowTriggerColorUtility", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.own);
        // The lists hold C strings, so each entry is wrapped in a string_view to compare its text
        // and not its address.
        EXPECT_EQ(std::find_if(c.bound.begin(), c.bound.end(),
                               [&](const char *name) { return std::string_view(name) == c.own; }) !=
                      c.bound.end(),
                  c.present);
    }
}

TEST(HelperBuilds, build11_1_scaleBySetTypeAndFrom11_2TheLegendAndDynamicScales)
{
    // Returns a copy of the first row with that name. For an unknown name the copy has an empty
    // class name and no targets, so the callers below may use the first target only for rows the
    // table really has.
    const auto row = [](std::span<const bundle::CategoryRow> table, std::string_view name) {
        for (const bundle::CategoryRow &r : table)
            if (name == r.categoryClass)
                return r;
        return bundle::CategoryRow{"", {}};
    };
    const auto replaced = [](const bundle::SwapTarget &target) {
        std::vector<std::string> names;
        for (const bundle::SwapPair &pair : target.pairs)
            names.emplace_back(pair.replaced);
        return names;
    };
    // The scale row must replace setType: besides the two label colour getters, in this order.
    EXPECT_EQ(replaced(row(helperbuilds::table11_1(), "MAScaleNode").targets.front()),
              (std::vector<std::string>{"labelColor", "highlightedLabelColor", "setType:"}));

    const std::vector<std::string> names11_1 = namesOf(helperbuilds::table11_1());
    // Not const, because its last name is taken off below.
    std::vector<std::string> names11_2 = namesOf(helperbuilds::table11_1From11_2());
    // back() on an empty vector is undefined, so the test must stop here if the table is empty.
    ASSERT_FALSE(names11_2.empty());
    EXPECT_EQ(names11_2.back(), "MAImageNode");
    names11_2.pop_back();
    // With MAImageNode removed, the rest must equal the 11.1 list: the table from 11.2 is that
    // list with one row added at the end. Any other row that is added to one table has to be added
    // to the other in the same place.
    EXPECT_EQ(names11_2, names11_1);
    const bundle::CategoryRow controller = row(helperbuilds::table11_1From11_2(), "NSViewController");
    // Both targets are read by index next, so a wrong count ends the test first. Their order is
    // checked too: the contents controller comes before the library controller.
    ASSERT_EQ(controller.targets.size(), 2u);
    EXPECT_STREQ(controller.targets[0].hostClassName, "CLgRupertContentsViewController");
    EXPECT_STREQ(controller.targets[1].hostClassName, "CLgLibraryViewController");
    const bundle::CategoryRow scales = row(helperbuilds::table11_1From11_2(), "MAImageNode");
    // The row's own class name and the class it swaps on differ here: the methods registered under
    // MAImageNode go into the dynamic scale node. Looking the row up by the host class name would
    // find nothing.
    EXPECT_STREQ(scales.targets.front().hostClassName, "MAGUI.MADynamicScaleNode");
    EXPECT_FALSE(scales.targets.front().onceToken);
}
