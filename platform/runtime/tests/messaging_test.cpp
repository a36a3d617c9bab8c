// Message sends: nil receivers, inherited lookup, super sends, argument checking, variadic
// methods, exceptions and sends from several threads while implementations change.

#include "runtime/runtime.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using namespace rt;

namespace {

// Names of the methods that ran, in order. It has no lock, so the methods used in the threaded
// test do not write to it.
std::vector<std::string> g_trace;

Class *cls(const char *name)
{
    return lookUpClass(name);
}

void baseDraw(Id, Sel)
{
    g_trace.push_back("Base");
}
void midDraw(Id self, Sel)
{
    g_trace.push_back("Mid");
    // The super search starts from Mid, where this method lives. Starting from the receiver's
    // class would, for a Leaf, find midDraw again and never reach Base.
    sendSuper(cls("Mid"), self, "draw"_sel);
}
void leafDraw(Id self, Sel)
{
    g_trace.push_back("Leaf");
    sendSuper(cls("Leaf"), self, "draw"_sel);
}
// Name of the class that baseMake received, which shows whether a super send kept the original
// receiver.
std::string g_madeBy;
// Instantiates self, not Base, so a subclass that inherits +make gets an instance of its own kind.
Value baseMake(Class *self, Sel)
{
    g_madeBy = std::string(self->name());
    return createInstance(self);
}
Value leafMake(Class *self, Sel)
{
    g_trace.push_back("+Leaf");
    // Class methods live in metaclasses, so the super search has to start from Leaf's metaclass
    // and not from Leaf.
    return sendSuper(cls("Leaf")->metaclass(), self, "make"_sel);
}
Rect frameOf(Id, Sel, double scale)
{
    // Only the size is scaled: a scale of 2 gives origin {1, 2} and size {6, 8}.
    return Rect{{1, 2}, {3 * scale, 4 * scale}};
}
std::int64_t add(Id, Sel, std::int64_t a, std::int64_t b)
{
    return a + b;
}

// Each member passes an earlier one as its superclass, so their order matters. Leaf overrides both
// draw and make, Mid only draw, and Bare nothing, which gives the tests one class for each way of
// inheriting.
struct Chain
{
    Class *base = ClassBuilder("Base", rootClass())
                      .method(def<&baseDraw>("draw"))
                      .method(def<&frameOf>("frameScaledBy:"))
                      .method(def<&add>("add:to:"))
                      .classMethod(def<&baseMake>("make"))
                      .registerClass();
    Class *mid = ClassBuilder("Mid", base).method(def<&midDraw>("draw")).registerClass();
    Class *leaf = ClassBuilder("Leaf", mid)
                      .method(def<&leafDraw>("draw"))
                      .classMethod(def<&leafMake>("make"))
                      .registerClass();
    Class *bare = ClassBuilder("Bare", mid).registerClass(); // inherits everything
};

// Classes stay registered for the life of the process and a name registers once, so every test
// shares one chain; none of them changes it.
const Chain &chain()
{
    // Initialising a function-local static happens once, so the class names are registered a
    // single time whichever test runs first.
    static const Chain c;
    return c;
}

} // namespace

TEST(RuntimeMessaging, sendToNil_answersZeroOfEveryKindAndRunsNothing)
{
    chain(); // the classes exist; nil answers without looking at them
    g_trace.clear();
    EXPECT_EQ(send<std::int64_t>(nullptr, "add:to:"_sel, 1, 2), 0);
    EXPECT_EQ(send<double>(nullptr, "alpha"_sel), 0.0);
    EXPECT_FALSE(send<bool>(nullptr, "isHidden"_sel));
    EXPECT_EQ(send<Rect>(nullptr, "frameScaledBy:"_sel, 2.0), Rect{});
    EXPECT_EQ(send<Ref<Object>>(nullptr, "superview"_sel), nullptr);
    EXPECT_EQ(send<Class *>(nullptr, "class"_sel), nullptr);
    // Without a stated result type, send answers a Value, and for a nil receiver that Value is
    // nil.
    EXPECT_TRUE(send(nullptr, "draw"_sel).isNil());
    send<void>(nullptr, "draw"_sel);
    EXPECT_TRUE(g_trace.empty());
}

TEST(RuntimeMessaging, inheritedLookupAndSuperSends_runEachLevelOnceInOrder)
{
    const Chain &c = chain();
    // The expected trace depends only on where lookup starts: Bare has no draw of its own, so it
    // behaves exactly like Mid.
    const struct
    {
        Class *cls;
        std::vector<std::string> trace;
    } cases[] = {
        {c.leaf, {"Leaf", "Mid", "Base"}},
        {c.bare, {"Mid", "Base"}},
        {c.mid, {"Mid", "Base"}},
        {c.base, {"Base"}},
    };
    for (const auto &k : cases) {
        Ref<Object> object = createInstance(k.cls);
        for (int round = 0; round < 2; ++round) { // first through lookup, then through the cache
            g_trace.clear();
            send(object, "draw"_sel);
            EXPECT_EQ(g_trace, k.trace) << k.cls->name() << " round " << round;
        }
    }
}

TEST(RuntimeMessaging, classMethods_runThroughTheMetaclassWithTheSubclassAsReceiver)
{
    const Chain &c = chain();
    g_trace.clear();
    // Bare has no +make and neither has Mid, so the lookup climbs the metaclasses to Base's.
    // Leaf's override is not involved and nothing is traced.
    Ref<Object> fromBare = send<Ref<Object>>(c.bare, "make"_sel);
    EXPECT_EQ(g_madeBy, "Bare");
    EXPECT_EQ(classOf(fromBare), c.bare);
    Ref<Object> fromLeaf = send<Ref<Object>>(c.leaf, "make"_sel);
    EXPECT_EQ(g_madeBy, "Leaf"); // the super send keeps the subclass as receiver
    EXPECT_EQ(classOf(fromLeaf), c.leaf);
    EXPECT_EQ(g_trace, std::vector<std::string>{"+Leaf"});

    // The owner is the metaclass where the method was found: Leaf's for the override, Base's when
    // Bare inherits it.
    EXPECT_EQ(c.leaf->classMethod("make"_sel)->owner(), c.leaf->metaclass());
    EXPECT_EQ(c.bare->classMethod("make"_sel)->owner(), c.base->metaclass());
    // Instance lookup does not see class methods, so a +make is no -make.
    EXPECT_EQ(c.bare->instanceMethod("make"_sel), nullptr);
    EXPECT_EQ(c.bare->instanceMethod("draw"_sel)->owner(), c.mid);

    // +new is alloc followed by init, from the root metaclass.
    Ref<Object> made = send<Ref<Object>>(c.leaf, "new"_sel);
    EXPECT_EQ(classOf(made), c.leaf);
}

TEST(RuntimeMessaging, typedArguments_convertLikeACallAndRefuseWrongKindsOrCounts)
{
    const Chain &c = chain();
    Ref<Object> object = createInstance(c.base);
    EXPECT_EQ(send<Rect>(object, "frameScaledBy:"_sel, 2), (Rect{{1, 2}, {6, 8}})); // integer read as real
    // A boolean counts as 0 or 1 for an integer parameter: 40 + 1 gives 41.
    EXPECT_EQ(send<std::int64_t>(object, "add:to:"_sel, 40, true), 41);
    // The result is converted as well: the method returns the integer 3 and the caller asked for a
    // double.
    EXPECT_EQ(send<double>(object, "add:to:"_sel, 1, 2), 3.0);

    // Returns the reason text of the expected exception. If nothing is thrown, the text returned
    // contains none of the fragments searched for below, so the check fails.
    const auto raisedReason = [](auto &&f) -> std::string {
        try {
            f();
        } catch (const Exception &e) {
            EXPECT_EQ(e.name(), InvalidArgumentException);
            return e.reason();
        }
        return "nothing raised";
    };
    EXPECT_NE(raisedReason([&] { send(object, "frameScaledBy:"_sel, Rect{}); }).find("rect"),
              std::string::npos);
    // A fractional number is refused for an integer parameter rather than cut down to 1.
    EXPECT_NE(raisedReason([&] { send(object, "add:to:"_sel, 1.5, 2); }).find("real"), std::string::npos);
    EXPECT_NE(raisedReason([&] { send(object, "add:to:"_sel, 1); }).find("expected 2 arguments, got 1"),
              std::string::npos);
    // Here the arguments fit and the result does not: add answers an integer where the caller
    // wants an object.
    EXPECT_NE(raisedReason([&] { send<Ref<Object>>(object, "add:to:"_sel, 1, 2); }).find("integer"),
              std::string::npos);
    EXPECT_NE(
        raisedReason([&] { send(object, "isKindOfClass:"_sel, object); }).find("where a class is expected"),
        std::string::npos);

    // The encoding lists the result first, then the receiver '@', the selector ':' and the
    // remaining parameters, so two 64-bit integers give the trailing "qq".
    EXPECT_EQ(types<&add>(), "q@:qq");
    EXPECT_EQ(types<&frameOf>(), "{Rect}@:d");
    EXPECT_EQ(c.base->instanceMethod("frameScaledBy:"_sel)->typeEncoding(), "{Rect}@:d");
}

TEST(RuntimeMessaging, unrecognizedSelector_raisesForInstancesAndClassesAndCanBeCaught)
{
    const Chain &c = chain();
    Ref<Object> object = createInstance(c.leaf);
    for (int round = 0; round < 2; ++round) { // the second time the miss comes from the cache
        try {
            send(object, "noSuchMethod:"_sel, 1);
            ADD_FAILURE() << "no exception";
        } catch (const Exception &e) {
            EXPECT_EQ(e.name(), "NSInvalidArgumentException");
            // The message names the receiver's class, not the class where the search ended. It
            // starts with '-' for an instance and, as below, with '+' for a class.
            EXPECT_EQ(e.reason(), "-[Leaf noSuchMethod:]: unrecognized selector sent to instance");
        }
    }
    try {
        // draw exists only as an instance method, so sending it to the class object itself finds
        // nothing.
        send(c.leaf, "draw"_sel);
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.reason(), "+[Leaf draw]: unrecognized selector sent to class");
    }
    // A null selector is answered by nothing, however full the cache is.
    for (int i = 0; i < 40; ++i)
        (void)respondsToSelector(object, sel("filler" + std::to_string(i)));
    // Sent twice, so that a null selector also fails after an earlier miss on the same class.
    EXPECT_THROW(send(object, Sel()), Exception);
    EXPECT_THROW(send(object, Sel()), Exception);
    EXPECT_FALSE(respondsToSelector(object, Sel()));
}

namespace {
void throwingDraw(Id self, Sel)
{
    g_trace.push_back("throw");
    raise("QorvTestException", "drawing of " + std::string(className(self)) + " failed");
}
std::int64_t guardedCaller(Id self, Sel)
{
    // Like a replacement that guards the host's drawing: the exception stops at this caller.
    try {
        // The exception has to cross this send before the handler sees it. Returning 1 marks that
        // it was caught, 0 that nothing was thrown.
        send(self, "throwingDraw"_sel);
    } catch (const Exception &e) {
        g_trace.push_back("caught " + e.name() + ": " + e.reason());
        return 1;
    }
    return 0;
}
} // namespace

TEST(RuntimeMessaging, exceptionInAMethod_isCaughtByItsCallerAndTheRuntimeCarriesOn)
{
    Class *k = ClassBuilder("Thrower", rootClass())
                   .method(def<&throwingDraw>("throwingDraw"))
                   .method(def<&guardedCaller>("guardedCaller"))
                   .registerClass();
    Ref<Object> object = createInstance(k);
    g_trace.clear();
    EXPECT_EQ(send<std::int64_t>(object, "guardedCaller"_sel), 1);
    EXPECT_EQ(g_trace,
              (std::vector<std::string>{"throw", "caught QorvTestException: drawing of Thrower failed"}));

    // Uncaught in between, it unwinds through sends to the outermost caller, as a C++ exception.
    EXPECT_THROW(send(object, "throwingDraw"_sel), Exception);
    // The same exception can also be caught as std::exception, so callers that do not know the
    // runtime's type still stop it.
    EXPECT_THROW(send(object, "throwingDraw"_sel), std::exception);
    // No lock was left held: the runtime still changes and answers.
    EXPECT_TRUE(k->addMethod("later"_sel, imp<&guardedCaller>, types<&guardedCaller>()));
    // The new selector runs guardedCaller, so this repeats the throw and the catch, and 1 again
    // means that it was caught.
    EXPECT_EQ(send<std::int64_t>(object, "later"_sel), 1);
}

namespace {
// A variadic method: a format and any number of values after it.
std::string describeAll(Args values)
{
    // The comma is added only once text is non-empty, so 1.5, true and Point{1, 2} give
    // "1.5,YES,{1, 2}" and an empty list gives an empty string.
    std::string text;
    for (const Value &v : values)
        text += (text.empty() ? "" : ",") + v.description();
    return text;
}
std::string g_formatted;
// The first value sent fills format and all later ones land in rest, so sending 7, 3, nullptr
// yields "7:3,nil".
void localizedFormat(Class *, Sel, std::int64_t format, Args rest)
{
    g_formatted = std::to_string(format) + ":" + describeAll(rest);
}
bool g_inDrawingMode = false;
// A replacement that blanks formats in one mode and otherwise passes every argument on.
Value customLocalizedFormatRaw(Id self, Sel, Args args)
{
    // In this mode the original is not called at all; the empty result is returned and the last
    // formatted text is wiped.
    if (g_inDrawingMode) {
        g_formatted.clear();
        return {};
    }
    // After the exchange this selector leads to the original implementation, so the call does not
    // come back here. args still includes the format as its first value, which the original needs.
    return sendArgs(self, "customLocalizedFormat:"_sel, args);
}
} // namespace

TEST(RuntimeMessaging, variadicMethods_takeArgumentListsAndPassThemOnWhole)
{
    Class *k = ClassBuilder("Strings", rootClass())
                   .classMethod(def<&localizedFormat>("localizedFormat:"))
                   .registerClass();
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(types<&localizedFormat>(), "v@:q...");

    send(k, "localizedFormat:"_sel, 7, 1.5, true, Point{1, 2});
    EXPECT_EQ(g_formatted, "7:1.5,YES,{1, 2}");
    const std::vector<Value> list{7, 3, nullptr};
    // sendArgs takes a ready-made list in place of separate arguments, and the method cannot tell
    // the difference.
    sendArgs(k, "localizedFormat:"_sel, list);
    EXPECT_EQ(g_formatted, "7:3,nil");
    EXPECT_THROW(send(k, "localizedFormat:"_sel), Exception); // the fixed argument is required

    // Swap in a replacement written against the raw signature, as a bundle would.
    Class *meta = k->metaclass();
    // localizedFormat: is a class method, so its replacement goes on the metaclass too. The
    // function already has the raw signature, so it is passed directly instead of through imp.
    ASSERT_TRUE(meta->addMethod("customLocalizedFormat:"_sel, &customLocalizedFormatRaw, "v@:q..."));
    exchangeImplementations(meta->instanceMethod("localizedFormat:"_sel),
                            meta->instanceMethod("customLocalizedFormat:"_sel));
    // The send now enters the replacement, which passes 9, 2 and 3 on to the original; the text
    // matches a direct call.
    send(k, "localizedFormat:"_sel, 9, 2, 3);
    EXPECT_EQ(g_formatted, "9:2,3");
    g_inDrawingMode = true;
    send(k, "localizedFormat:"_sel, 9, 2, 3);
    EXPECT_EQ(g_formatted, "");
    // Switched back because the flag is a global that outlives this test.
    g_inDrawingMode = false;
}

namespace {
std::int64_t answerA(Id, Sel)
{
    return 1;
}
std::int64_t answerB(Id, Sel)
{
    return 2;
}
} // namespace

TEST(RuntimeMessaging, sendsFromSeveralThreads_seeOneOfTheInstalledImplementationsWhileTheyChange)
{
    Class *base = ClassBuilder("TBase", rootClass())
                      .method(def<&answerA>("a"))
                      .method(def<&answerB>("b"))
                      .registerClass();
    std::vector<Class *> classes{base};
    // Each class derives from the previous one, giving a chain of 17. Until an override appears, a
    // lookup from the last class climbs through all sixteen subclasses to TBase.
    for (int i = 0; i < 16; ++i)
        classes.push_back(ClassBuilder("TSub" + std::to_string(i), classes.back()).registerClass());
    std::vector<Ref<Object>> objects;
    for (Class *k : classes)
        objects.push_back(createInstance(k));

    // Tells the readers to finish; each checks it between full passes over the objects.
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::atomic<long> sends{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&, t] {
            while (!stop.load()) {
                for (std::size_t i = 0; i < objects.size(); ++i) {
                    // Adding t makes each reader start at another object: reader 3 begins at
                    // objects[3] and wraps round to objects[0], so the threads meet different
                    // classes at the same time.
                    const std::int64_t a = send<std::int64_t>(objects[(i + t) % objects.size()], "a"_sel);
                    // Either answer is correct while implementations are being exchanged; anything
                    // else means a send ran something that was never installed.
                    if (a != 1 && a != 2)
                        ++bad;
                    ++sends;
                }
                // Selectors met for the first time grow the caches concurrently.
                (void)respondsToSelector(objects[t], sel("probe" + std::to_string(sends.load() % 64)));
            }
        });
    // Fetched once before the loop, since an exchange swaps what the two methods run and the same
    // two can be used again each time.
    Method *a = base->instanceMethod("a"_sel);
    Method *b = base->instanceMethod("b"_sel);
    for (int i = 0; i < 2000; ++i) {
        exchangeImplementations(a, b);
        // True for i = 0, 100, up to 1500, which picks classes[1] to classes[16]. At i = 1600 the
        // index would be 17, equal to the size, and the test stops it. Every subclass ends up with
        // its own override.
        if (i % 100 == 0 && std::size_t(i / 100 + 1) < classes.size())
            classes[i / 100 + 1]->addMethod("a"_sel, imp<&answerA>, "q@:"); // overrides appear below
    }
    // The exchanges may finish before the readers have done much, so this waits for a minimum
    // number of sends before stopping them.
    while (sends.load() < 20000)
        std::this_thread::yield();
    stop = true;
    for (std::thread &t : readers)
        t.join();
    EXPECT_EQ(bad.load(), 0);
    // Settled: the base answers per the even number of exchanges, overriding subclasses say 1.
    EXPECT_EQ(send<std::int64_t>(objects[0], "a"_sel), 1);
    // The last class received its override at i = 1500, so this answer no longer depends on what
    // TBase's method runs.
    EXPECT_EQ(send<std::int64_t>(objects.back(), "a"_sel), 1);
}
