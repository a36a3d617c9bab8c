// Each host release's classes and methods as its class table makes them: the classes and getters
// that appear or go at each release boundary the in-host builds are cut at.

#include "common/hostversion.h"
#include "hostclasstable.h"

#include <QSet>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

// The selectors the release's table gives a class (class methods with a leading "+"), its own
// rows and the categories added to it; empty when the release lacks the class.
std::set<std::string> methodsOf(const char *version, const char *className)
{
    const QString v = QString::fromLatin1(version);
    std::set<std::string> names;
    const auto add = [&names](auto methods, const char *prefix) {
        if (methods) {
            for (const rt::MethodDefinition &m : methods())
                names.insert(prefix + std::string(m.selector));
        }
    };
    for (const HostClassRow &row : hostClassTable()) {
        if (std::string_view(row.name) == className && hostHasRow(row, v)) {
            add(row.instanceMethods, "");
            add(row.classMethods, "+");
        }
    }
    for (const HostCategoryRow &row : hostCategoryTable()) {
        if (std::string_view(row.className) == className && hostHasRow(row, v)) {
            add(row.instanceMethods, "");
            add(row.classMethods, "+");
        }
    }
    return names;
}

// Every release the installer writes and the builds are chosen for.
QStringList everyRelease()
{
    QStringList versions;
    for (const hostversion::Entry &e : hostversion::kVersionCodes)
        versions.append(QString::fromLatin1(e.version));
    versions << QStringLiteral("11.2.0") << QStringLiteral("12.2.1") << QStringLiteral("12.3.0")
             << QStringLiteral("13.0");
    return versions;
}

} // namespace

TEST(ReleaseProfiles, eachReleaseHasEachClassOnce)
{
    for (const QString &version : everyRelease()) {
        SCOPED_TRACE(version.toStdString());
        const QStringList names = hostClassNames(version);
        EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size());
        // What every release has, whichever build serves it.
        for (const char *always : {"MAView", "MANode", "MAScaleNode", "MAImageNode", "LiveLoopsGridView",
                                   "CLgRupertContentsView", "MixerLegendView"})
            EXPECT_TRUE(names.contains(QLatin1String(always))) << always;
    }
}

TEST(ReleaseProfiles, classes_appearAndGoAtEachBoundary)
{
    const struct
    {
        const char *className;
        const char *lastWithout; // null: present from the oldest
        const char *firstWith;
        const char *lastWith; // null: present in every later release
        const char *firstWithoutAgain;
    } cases[] = {
        // From 10.7: the Live Loops header and divider colours; before it the divider node, its
        // colour utility and the slider.
        {"LiveLoopsGridHeaderColors", "10.6.3", "10.7.0", nullptr, nullptr},
        {"LiveLoopsDividerHeaderAndFooterColors", "10.6.3", "10.7.0", nullptr, nullptr},
        {"MALiveLoopsDividerNode", nullptr, "10.5.0", "10.6.3", "10.7.0"},
        {"LiveLoopsDividerColorUtility", nullptr, "10.5.0", "10.6.3", "10.7.0"},
        {"MASliderNode", nullptr, "10.5.0", "10.6.3", "10.7.0"},
        // 10.7 up to 10.7.5: the divider colour classes; the column trigger until 10.7.5.
        {"MALiveLoopsDividerColors", "10.6.3", "10.7.0", "10.7.4", "10.7.5"},
        {"MALiveLoopsDividerNodeColors", "10.6.3", "10.7.0", "10.7.4", "10.7.5"},
        {"MALiveLoopsColumnTriggerNode", nullptr, "10.5.0", "10.7.4", "10.7.5"},
        // From 10.7.5: the trigger colours.
        {"LiveLoopsRowTriggerColors", "10.7.4", "10.7.5", nullptr, nullptr},
        {"LiveLoopsSceneTriggerColors", "10.7.4", "10.7.5", nullptr, nullptr},
        // Before 10.8: the grid drawing utility and the clock views; from 10.8 the general and
        // clock colours.
        {"MANodeGridViewDrawingUtility", nullptr, "10.5.0", "10.7.9", "10.8"},
        {"LiveLoopsRulerClockDisplayView", nullptr, "10.5.0", "10.7.9", "10.8"},
        {"LiveLoopsGridClockView", nullptr, "10.5.0", "10.7.9", "10.8"},
        {"LiveLoopsGeneralColors", "10.7.9", "10.8", nullptr, nullptr},
        {"LiveLoopsGridClockColors", "10.7.9", "10.8", nullptr, nullptr},
        // From 11.1 (code 31, shared with 11.2) and from 11.2.
        {"LiveLoopsRowTriggerColorUtility", "11.0.1", "11.1.0", nullptr, nullptr},
        {"MixerLegendViewController", "11.0.1", "11.1.0", nullptr, nullptr},
        {"MAGUI.MADynamicScaleNode", "11.1.0", "11.2.0", nullptr, nullptr},
        {"CLgRupertContentsViewController", "11.1.0", "11.2.0", nullptr, nullptr},
        // From 12.3 (code 33, shared with 12.2.1): the effect layer view and its layer kinds.
        {"EffectLayerView", "12.2.1", "12.3.0", nullptr, nullptr},
        {"EffectLayerBlur", "12.2.1", "12.3.0", nullptr, nullptr},
        {"EffectLayerMask", "12.2.1", "12.3.0", nullptr, nullptr},
    };
    const auto has = [](const char *version, const char *className) {
        return hostClassNames(QString::fromLatin1(version)).contains(QLatin1String(className));
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.className);
        if (c.lastWithout) {
            EXPECT_FALSE(has(c.lastWithout, c.className)) << c.lastWithout;
        }
        EXPECT_TRUE(has(c.firstWith, c.className)) << c.firstWith;
        EXPECT_TRUE(has(c.lastWith ? c.lastWith : "13.0", c.className));
        if (c.firstWithoutAgain) {
            EXPECT_FALSE(has(c.firstWithoutAgain, c.className)) << c.firstWithoutAgain;
        }
    }
}

TEST(ReleaseProfiles, methods_differByRelease)
{
    const struct
    {
        const char *version;
        const char *className;
        const char *selector;
        bool present;
    } cases[] = {
        // 10.7 and 10.7.5: the header getters of the top and bottom parts, not the later ones.
        {"10.7.0", "LiveLoopsGridHeaderColors", "topPartBackgroundColor", true},
        {"10.7.9", "LiveLoopsGridHeaderColors", "bottomPartGlobalTrackLineColor", true},
        {"10.7.9", "LiveLoopsGridHeaderColors", "backgroundColor", false},
        {"10.8", "LiveLoopsGridHeaderColors", "topPartBackgroundColor", false},
        {"10.8", "LiveLoopsGridHeaderColors", "globalTrackPlaceholderLineColor", true},
        // 10.7.5: fewer trigger getters.
        {"10.7.5", "LiveLoopsRowTriggerColors", "borderColor", true},
        {"10.7.5", "LiveLoopsRowTriggerColors", "borderHighlightedColor", false},
        {"10.7.9", "LiveLoopsRowTriggerColors", "rowSeparatorHighlightedColor", false},
        {"10.7.9", "LiveLoopsRowTriggerColors", "excessBackgroundColor", false},
        {"10.8", "LiveLoopsRowTriggerColors", "excessBackgroundColor", true},
        {"10.7.5", "LiveLoopsSceneTriggerColors", "buttonGlyphColor", true},
        {"10.7.5", "LiveLoopsSceneTriggerColors", "flashColor", false},
        {"10.7.9", "LiveLoopsSceneTriggerColors", "mouseoverColor", false},
        {"10.7.9", "LiveLoopsSceneTriggerColors", "excessSceneTriggerBackgroundColor", false},
        {"10.8", "LiveLoopsSceneTriggerColors", "flashColor", true},
        // The column trigger's and divider utility's colours are class methods.
        {"10.7.4", "MALiveLoopsColumnTriggerNode", "+foregroundTextColor", true},
        {"10.6.3", "LiveLoopsDividerColorUtility", "+basicBackgroundColor", true},
        {"10.6.3", "MANodeGridViewDrawingUtility", "fillDividerBackgroundOfRect:inContext:", true},
        // The grid view's background setter before 10.8; the scale's type from 11.1.
        {"10.7.9", "LiveLoopsGridView", "setBackgroundColor:", true},
        {"10.8", "LiveLoopsGridView", "setBackgroundColor:", false},
        {"11.0.1", "MAScaleNode", "setType:", false},
        {"11.1.0", "MAScaleNode", "setType:", true},
        {"11.1.0", "CLgRupertContentsViewController", "legendItemForIdentifier:", false},
        {"11.2.0", "CLgRupertContentsViewController", "legendItemForIdentifier:", true},
        // The oldest: the scale's one tick list and the planar panner's background drawing.
        {"10.6.3", "MAScaleNode", "ticks", true},
        {"10.7.0", "MAScaleNode", "ticks", false},
        {"10.5.0", "MAPlanarPannerNode", "drawBackgroundInRect:inContext:", true},
        {"10.7.0", "MAPlanarPannerNode", "drawBackgroundInRect:inContext:", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + c.className + " " + c.selector);
        EXPECT_EQ(methodsOf(c.version, c.className).count(c.selector) == 1, c.present);
    }
}
