// +initialize: once per class before first use, superclasses first, inherited by classes without
// their own (the receiver is then the subclass), never sent again.

#include "runtime/runtime.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using namespace rt;

namespace {

// One entry per recorded +initialize run, in call order. The vector has no lock, so only tests
// that send from a single thread use the recording methods. Those tests clear it right before the
// part they check.
std::vector<std::string> g_sent;

// A class's name without the "#n" that makes each test's classes new ones.
std::string plainName(Class *k)
{
    // "IGrand#3" has its '#' at position 6, so "IGrand" comes back. A name without '#' makes find
    // return npos, and substr then keeps the whole name, which is what the plain "PLate" style
    // names need.
    const std::string name(k->name());
    return name.substr(0, name.find('#'));
}

// self is the class being initialised, not the one that holds this method. An inherited run for
// IGrand therefore logs "IGrand by IBase", and the part after "by" shows which implementation ran.
void baseInitialize(Class *self, Sel)
{
    g_sent.push_back(plainName(self) + " by IBase");
}
void ownInitialize(Class *self, Sel)
{
    g_sent.push_back(plainName(self) + " by ISelf");
}
std::int64_t ping(Class *, Sel)
{
    return 7;
}

// +initialize is sent once per class for the life of the process, so each test registers classes
// of its own, told apart by a "#n" suffix.
struct Classes
{
    static std::string suffix()
    {
        // The counter is shared by all Classes objects, so the first gets "#1" and the next "#2".
        static std::atomic<int> made{0};
        return "#" + std::to_string(++made);
    }
    // Must stay the first member: members are initialised in declaration order, and the builders
    // below read tag. For the same reason each class comes after its superclass.
    const std::string tag = suffix();
    Class *base = ClassBuilder("IBase" + tag, rootClass())
                      .classMethod(def<&baseInitialize>("initialize"))
                      .classMethod(def<&ping>("ping"))
                      .registerClass();
    Class *inherits = ClassBuilder("IInherits" + tag, base).registerClass();
    Class *grand = ClassBuilder("IGrand" + tag, inherits).registerClass();
    Class *self =
        ClassBuilder("ISelf" + tag, base).classMethod(def<&ownInitialize>("initialize")).registerClass();
};

using Sent = std::vector<std::string>;

} // namespace

TEST(RuntimeInitialize, sentOnceSuperclassFirstInheritedAndNeverAgain)
{
    Classes c;
    // The steps share one set of classes and depend on their order. The first send initialises
    // IBase, IInherits and IGrand, which is why later uses of those three expect an empty list.
    const struct
    {
        const char *step;
        std::function<void()> use;
        Sent newlySent;
    } steps[] = {
        {"first send to a grandchild",
         [&] { send(c.grand, "ping"_sel); },
         {"IBase by IBase", "IInherits by IBase", "IGrand by IBase"}},
        {"sent again", [&] { send(c.grand, "ping"_sel); }, {}},
        {"instances made",
         [&] {
             // An instance would count as a first use, but both classes were already initialised
             // by the sends above.
             createInstance(c.grand);
             createInstance(c.base);
         },
         {}},
        {"the middle class", [&] { send(c.inherits, "ping"_sel); }, {}},
        {"a class with its own", [&] { send(c.self, "ping"_sel); }, {"ISelf by ISelf"}},
        {"an explicit +initialize is an ordinary send",
         [&] { send(c.self, "initialize"_sel); },
         {"ISelf by ISelf"}},
        {"and first use of everything again",
         [&] {
             for (Class *k : {c.base, c.inherits, c.grand, c.self})
                 send(createInstance(k), "class"_sel);
         },
         {}},
    };
    for (const auto &s : steps) {
        // Clearing here makes each step compare only what it added itself.
        g_sent.clear();
        s.use();
        EXPECT_EQ(g_sent, s.newlySent) << s.step;
    }
}

TEST(RuntimeInitialize, notSentByLookupsOrRegistration)
{
    Classes c;
    g_sent.clear();
    EXPECT_EQ(lookUpClass("IGrand" + c.tag), c.grand);
    EXPECT_NE(c.grand->classMethod("ping"_sel), nullptr);
    EXPECT_TRUE(respondsToSelector(c.grand, "ping"_sel)); // asked of the class object, not sent to it
    EXPECT_TRUE(c.grand->metaclass()->instancesRespondToSelector("ping"_sel));
    // A class method is added by adding to the metaclass. This changes the class without sending
    // to it, so it must not trigger +initialize either.
    c.grand->metaclass()->addMethod("pong"_sel, imp<&ping>, types<&ping>());
    EXPECT_TRUE(g_sent.empty());

    createInstance(c.inherits); // making an instance is a first use
    // Initialisation goes up to the superclasses and never down, so IGrand is missing although it
    // was looked up and changed above.
    EXPECT_EQ(g_sent, (Sent{"IBase by IBase", "IInherits by IBase"}));
}

TEST(RuntimeInitialize, categoryAddingInitializeReachesOnlyClassesNotYetInitialised)
{
    // The names carry no suffix because the category below names its class by the text "PView".
    Class *view = ClassBuilder("PView", rootClass()).registerClass();
    Class *used = ClassBuilder("PUsedEarly", view).registerClass();
    Class *late = ClassBuilder("PLate", view).registerClass();
    Class *lateChild = ClassBuilder("PLateChild", late).registerClass();
    send(used, "class"_sel); // initialises PView and PUsedEarly with the root's empty +initialize

    const MethodDefinition classMethods[] = {def<&baseInitialize>("initialize")};
    addCategory({"PView", "ThemeSupport", {}, classMethods});
    g_sent.clear();
    send(lateChild, "class"_sel);
    send(used, "class"_sel);
    send(view, "class"_sel);
    // PView and PUsedEarly were initialised before the category arrived and get nothing more.
    // PLate and its child inherit the new method, superclass first. The label says IBase only
    // because baseInitialize always writes it.
    EXPECT_EQ(g_sent, (Sent{"PLate by IBase", "PLateChild by IBase"}));
}

namespace {
int g_throwingRuns = 0;
void throwingInitialize(Class *, Sel)
{
    ++g_throwingRuns;
    raise("InitFailure", "cannot set up");
}
} // namespace

TEST(RuntimeInitialize, exceptionReachesTheFirstSenderAndIsNotSentAgain)
{
    Class *k = ClassBuilder("IThrows", rootClass())
                   .classMethod(def<&throwingInitialize>("initialize"))
                   .classMethod(def<&ping>("ping"))
                   .registerClass();
    try {
        // +initialize goes first, so its exception leaves through this send in place of a result
        // from ping.
        send(k, "ping"_sel);
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.name(), "InitFailure");
    }
    // The failed +initialize still counts as sent: the class now answers normally, and the run
    // count stays at 1.
    EXPECT_EQ(send<std::int64_t>(k, "ping"_sel), 7);
    EXPECT_EQ(g_throwingRuns, 1);
}

namespace {
// These three are atomic because the initialising thread writes them while the test's other
// threads may be reading.
std::atomic<int> g_concurrentRuns{0};
std::atomic<bool> g_ready{false};
std::atomic<bool> g_reentered{false};
void slowInitialize(Class *self, Sel)
{
    ++g_concurrentRuns;
    // The initialising thread may use its class before +initialize returns.
    g_reentered = send<std::int64_t>(self, "ping"_sel) == 7;
    for (int i = 0; i < 2000; ++i)
        std::this_thread::yield(); // give the other threads time to arrive and wait
    // Set as the very last step, so a thread that finishes its own send and still reads false did
    // not wait for +initialize to end.
    g_ready = true;
}
} // namespace

TEST(RuntimeInitialize, otherThreadsWaitForTheOneRunningIt)
{
    Class *k = ClassBuilder("IShared", rootClass())
                   .classMethod(def<&slowInitialize>("initialize"))
                   .classMethod(def<&ping>("ping"))
                   .registerClass();
    std::atomic<int> sawUnready{0};
    // Holds the threads back until all six exist, so that their first sends overlap instead of the
    // first thread finishing alone.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&] {
            while (!go)
                std::this_thread::yield();
            send(k, "ping"_sel);
            // This holds for the thread that ran +initialize as well, since its send returns only
            // after slowInitialize has set the flag.
            if (!g_ready)
                ++sawUnready;
        });
    go = true;
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(g_concurrentRuns.load(), 1);
    EXPECT_EQ(sawUnready.load(), 0);
    EXPECT_TRUE(g_reentered.load());
}
