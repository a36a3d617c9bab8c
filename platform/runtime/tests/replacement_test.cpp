// Method replacement: the add / replace / exchange / set primitives, used the way the in-host
// bundle uses them, with caches warmed first so stale cached implementations would show.

#include "runtime/runtime.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace rt;

namespace {

std::vector<std::string> g_trace;

// The bundle's instance-method primitive, written against the runtime: add the replacement under
// the original selector when the class only inherits it, else exchange the two.
void swizzle(Class *c, Sel original, Sel replacement)
{
    Method *o = c->instanceMethod(original);
    Method *r = c->instanceMethod(replacement);
    if (!o || !r)
        return;
    if (c->addMethod(original, r->implementation(), r->typeEncoding()))
        c->replaceMethod(replacement, o->implementation(), o->typeEncoding());
    else
        exchangeImplementations(o, r);
}

void viewDraw(Id, Sel, Rect)
{
    g_trace.push_back("view");
}
void ownDraw(Id, Sel, Rect)
{
    g_trace.push_back("own");
}
// A replacing method: its own selector runs the host's code once swapped.
void customDraw(Id self, Sel, Rect dirty)
{
    g_trace.push_back("custom");
    send(self, "customDrawRect:"_sel, dirty);
}

// Each test's hierarchy is new: a name registers once per process and the tests change methods.
std::string nextSuffix()
{
    static int made = 0;
    return "#" + std::to_string(++made);
}

struct Views
{
    // suffix keeps the names of several hierarchies in one process apart.
    explicit Views(const std::string &suffix = nextSuffix())
        : view(ClassBuilder("HostView" + suffix, rootClass())
                   .method(def<&viewDraw>("drawRect:"))
                   .method(def<&customDraw>("customDrawRect:"))
                   .registerClass()),
          section(ClassBuilder("HostSection" + suffix, view).registerClass()),
          other(ClassBuilder("HostOther" + suffix, view).registerClass()),
          below(ClassBuilder("HostBelowSection" + suffix, section).registerClass()),
          own(ClassBuilder("HostOwn" + suffix, view)
                  .method(def<&ownDraw>("drawRect:"))
                  .method(def<&customDraw>("customDrawRect:"))
                  .registerClass())
    {}
    Class *view, *section, *other, *below, *own;
};

std::vector<std::string> draw(Class *cls)
{
    g_trace.clear();
    send(createInstance(cls), "drawRect:"_sel, Rect{});
    return g_trace;
}

using Trace = std::vector<std::string>;

} // namespace

TEST(RuntimeReplacement, swizzle_replacesOnlyTheTargetAndItsSubclasses)
{
    const struct
    {
        const char *target;
        Trace view, section, other, below, own;
        std::vector<std::string> log;
    } cases[] = {
        {"HostSection1", // inherits drawRect: from HostView
         {"view"},
         {"custom", "view"},
         {"view"},
         {"custom", "view"},
         {"own"},
         {"add -[HostSection1 drawRect:]", "replace -[HostSection1 customDrawRect:]"}},
        {"HostOwn2", // defines drawRect: itself
         {"view"},
         {"view"},
         {"view"},
         {"view"},
         {"custom", "own"},
         {"add -[HostOwn2 drawRect:] failed", "exchange -[HostOwn2 drawRect:] -[HostOwn2 customDrawRect:]"}},
    };
    int row = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target);
        Views v(std::to_string(++row));
        for (Class *k : {v.view, v.section, v.other, v.below, v.own})
            draw(k); // warm every cache with the host's methods
        clearSwapLog();

        swizzle(lookUpClass(c.target), "drawRect:"_sel, "customDrawRect:"_sel);

        EXPECT_EQ(draw(v.view), c.view);
        EXPECT_EQ(draw(v.section), c.section);
        EXPECT_EQ(draw(v.other), c.other);
        EXPECT_EQ(draw(v.below), c.below);
        EXPECT_EQ(draw(v.own), c.own);
        EXPECT_EQ(swapLogDescriptions(), c.log);
        // The superclass's own methods are untouched.
        EXPECT_EQ(v.view->ownMethod("drawRect:"_sel)->implementation(), imp<&viewDraw>);
        EXPECT_EQ(v.view->ownMethod("customDrawRect:"_sel)->implementation(), imp<&customDraw>);
    }
}

TEST(RuntimeReplacement, swizzle_ownMethodExchangedBothWays)
{
    Views v;
    draw(v.own);
    swizzle(v.own, "drawRect:"_sel, "customDrawRect:"_sel);
    EXPECT_EQ(draw(v.own), (Trace{"custom", "own"}));
    g_trace.clear();
    send(createInstance(v.own), "customDrawRect:"_sel, Rect{});
    EXPECT_EQ(g_trace, Trace{"own"});
    // Exchanging back restores the host's drawing.
    exchangeImplementations(v.own->ownMethod("drawRect:"_sel), v.own->ownMethod("customDrawRect:"_sel));
    EXPECT_EQ(draw(v.own), Trace{"own"});
}

namespace {
std::int64_t hostColor(Class *, Sel, std::int64_t code)
{
    return code;
}
std::int64_t customColor(Class *self, Sel, std::int64_t code)
{
    return 1000 + send<std::int64_t>(self, "customColorNamed:"_sel, code);
}
} // namespace

TEST(RuntimeReplacement, classMethods_areReplacedThroughTheMetaclass)
{
    Class *color = ClassBuilder("HostColor", rootClass())
                       .classMethod(def<&hostColor>("colorNamed:"))
                       .classMethod(def<&customColor>("customColorNamed:"))
                       .registerClass();
    Class *sub = ClassBuilder("HostSubColor", color).registerClass();
    Class *sibling = ClassBuilder("HostSiblingColor", color).registerClass();
    for (Class *k : {color, sub, sibling})
        EXPECT_EQ(send<std::int64_t>(k, "colorNamed:"_sel, 5), 5);
    clearSwapLog();

    swizzle(sub->metaclass(), "colorNamed:"_sel, "customColorNamed:"_sel); // inherited there
    EXPECT_EQ(send<std::int64_t>(sub, "colorNamed:"_sel, 5), 1005);
    EXPECT_EQ(send<std::int64_t>(color, "colorNamed:"_sel, 5), 5);
    EXPECT_EQ(send<std::int64_t>(sibling, "colorNamed:"_sel, 5), 5);

    swizzle(color->metaclass(), "colorNamed:"_sel, "customColorNamed:"_sel); // own there
    EXPECT_EQ(send<std::int64_t>(color, "colorNamed:"_sel, 5), 1005);
    EXPECT_EQ(send<std::int64_t>(sibling, "colorNamed:"_sel, 5), 1005);
    EXPECT_EQ(swapLogDescriptions(), (std::vector<std::string>{
                                         "add +[HostSubColor colorNamed:]",
                                         "replace +[HostSubColor customColorNamed:]",
                                         "add +[HostColor colorNamed:] failed",
                                         "exchange +[HostColor colorNamed:] +[HostColor customColorNamed:]",
                                     }));
    // Instances do not gain class methods.
    EXPECT_FALSE(respondsToSelector(createInstance(color), "colorNamed:"_sel));
}

TEST(RuntimeReplacement, addMethod_isRefusedOnlyWhenTheClassItselfDefinesTheSelector)
{
    Views v;
    const struct
    {
        Class *cls;
        const char *selector;
        bool added;
    } cases[] = {
        {v.view, "drawRect:", false},               // own
        {v.own, "drawRect:", false},                // own override
        {v.section, "drawRect:", true},             // inherited: becomes an override
        {v.section, "drawRect:", false},            // now its own
        {v.below, "drawRect:", true},               // inherited from the new override
        {v.view, "brandNew:", true},                // nowhere yet
        {v.view->metaclass(), "alloc", true},       // inherited from the root metaclass
        {v.view->metaclass(), "alloc", false},      // now defined on the metaclass
        {rootClass(), "respondsToSelector:", false} // the root's own
    };
    for (const auto &c : cases) {
        draw(v.section);
        EXPECT_EQ(c.cls->addMethod(sel(c.selector), imp<&ownDraw>, "v@:{Rect}"), c.added)
            << c.cls->name() << " " << c.selector;
    }
    EXPECT_FALSE(v.other->addMethod("drawRect:"_sel, nullptr, "v@:"));
    EXPECT_FALSE(v.other->addMethod(Sel(), imp<&ownDraw>, "v@:"));
    // The added overrides answer at once, though the caches held the inherited method.
    EXPECT_EQ(draw(v.section), Trace{"own"});
    EXPECT_EQ(draw(v.below), Trace{"own"});
    EXPECT_EQ(draw(v.other), Trace{"view"});
}

TEST(RuntimeReplacement, replaceMethod_answersThePreviousOwnImplementationOrAdds)
{
    Views v;
    draw(v.section);
    EXPECT_EQ(v.view->replaceMethod("drawRect:"_sel, imp<&ownDraw>, "ignored"), imp<&viewDraw>);
    EXPECT_EQ(v.view->ownMethod("drawRect:"_sel)->typeEncoding(), "v@:{Rect}"); // kept
    EXPECT_EQ(draw(v.section), Trace{"own"}); // inherited through a warm cache

    EXPECT_EQ(v.other->replaceMethod("drawRect:"_sel, imp<&viewDraw>, "v@:{Rect}"), nullptr); // added
    EXPECT_NE(v.other->ownMethod("drawRect:"_sel), nullptr);
    EXPECT_EQ(draw(v.other), Trace{"view"});
    EXPECT_EQ(draw(v.section), Trace{"own"});
}

namespace {
Imp g_savedDraw = nullptr;
bool g_allowDrawing = false;
// A guard installed with setImplementation over a class's own method, calling the saved one.
void guardedDraw(Id self, Sel cmd, Rect dirty)
{
    g_trace.push_back("guard");
    if (g_allowDrawing)
        callImp(g_savedDraw, self, cmd, dirty);
}
} // namespace

TEST(RuntimeReplacement, setImplementation_throughTheOwnMethodList)
{
    Views v;
    draw(v.section);
    draw(v.own);

    const auto guardOwnDraw = [](Class *cls) {
        for (Method *m : cls->copyMethodList())
            if (m->selector() == "drawRect:"_sel) {
                g_savedDraw = m->setImplementation(imp<&guardedDraw>);
                return true;
            }
        return false;
    };
    EXPECT_FALSE(guardOwnDraw(v.section)); // it inherits drawRect:, its own list lacks it
    EXPECT_EQ(draw(v.section), Trace{"view"});

    ASSERT_TRUE(guardOwnDraw(v.view));
    EXPECT_EQ(g_savedDraw, imp<&viewDraw>);
    EXPECT_EQ(draw(v.view), Trace{"guard"});
    EXPECT_EQ(draw(v.section), Trace{"guard"}); // subclasses inherit the new implementation
    EXPECT_EQ(draw(v.own), Trace{"own"});
    g_allowDrawing = true;
    EXPECT_EQ(draw(v.below), (Trace{"guard", "view"}));
    EXPECT_EQ(swapLogDescriptions().back(), "set -[" + std::string(v.view->name()) + " drawRect:]");
}

TEST(RuntimeReplacement, copyMethodList_holdsOwnMethodsOnly)
{
    Views v;
    const auto names = [](Class *cls) {
        std::vector<std::string> out;
        for (Method *m : cls->copyMethodList())
            out.emplace_back(m->selector().name());
        return out;
    };
    EXPECT_EQ(names(v.view), (std::vector<std::string>{"drawRect:", "customDrawRect:"}));
    EXPECT_TRUE(names(v.section).empty());
    v.section->addMethod("layout"_sel, imp<&ownDraw>, "v@:");
    EXPECT_EQ(names(v.section), std::vector<std::string>{"layout"});
    EXPECT_TRUE(names(v.section->metaclass()).empty());
    for (Method *m : v.view->copyMethodList())
        EXPECT_EQ(m->owner(), v.view);
}
