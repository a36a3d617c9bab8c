// Object life: reference counts, -dealloc sent through the runtime (so it can be replaced),
// associated objects, weak references and once tokens.

#include "runtime/runtime.h"
#include "testsupport/testisolation.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using namespace rt;

namespace {

// Order in which -dealloc implementations ran. It has no lock, so deallocations that write to it
// must not overlap; the racing test below frees one object per round and joins its thread before
// the next.
std::vector<std::string> g_trace;
std::atomic<int> g_deallocs{0};
// Every test counts its own deallocations.
const int kResetCounts = testsupport::addTestReset([] {
    g_trace.clear();
    g_deallocs = 0;
});

// Methods need their own class for a super send, and looking it up by name lets them be written
// before that class is registered.
Class *cls(const char *name)
{
    return lookUpClass(name);
}

// The entry names the receiver's class, so a subclass instance logs "dealloc MContentsView" even
// though this method belongs to Counted.
void countingDealloc(Id self, Sel)
{
    ++g_deallocs;
    g_trace.push_back("dealloc " + std::string(className(self)));
    // The search starts above Counted, not above the receiver's class. For a direct subclass the
    // latter would find this same method again and never end.
    sendSuper(cls("Counted"), self, "dealloc"_sel);
}

// Registers the class on the first call and finds it by name afterwards, so any test may be the
// first to need it.
Class *counted()
{
    if (Class *k = cls("Counted"))
        return k;
    return ClassBuilder("Counted", rootClass()).method(def<&countingDealloc>("dealloc")).registerClass();
}

} // namespace

TEST(RuntimeLifetime, lastReleaseSendsDeallocExactlyOnce)
{
    Ref<Object> a = createInstance(counted());
    Ref<Object> b = a;
    // Three counts are held from here on: a, b and the manual retain. Dropping a and b leaves one,
    // so only the explicit release reaches zero.
    Object *raw = a.get();
    retain(raw);
    a.reset();
    b.reset();
    EXPECT_EQ(g_deallocs.load(), 0);
    release(raw);
    EXPECT_EQ(g_deallocs.load(), 1);

    // Handing a reference over without a count change.
    Object *detached = createInstance(counted()).detach();
    // adopt takes over the count that detach gave up. If it retained as well, assigning nullptr
    // would leave one count behind and the second dealloc would not come.
    Ref<Object> adopted = Ref<Object>::adopt(detached);
    adopted = nullptr;
    EXPECT_EQ(g_deallocs.load(), 2);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"dealloc Counted", "dealloc Counted"}));
}

namespace {
// The two ways the bundle changes -dealloc: a plain category override on a base class that
// calls super, and a swap on a subclass whose replacement then runs the original.
void categoryDealloc(Id self, Sel)
{
    g_trace.push_back("MView dealloc");
    sendSuper(cls("MView"), self, "dealloc"_sel);
}
void qorvDealloc(Id self, Sel)
{
    g_trace.push_back("qorv_dealloc");
    // Not a recursion once the swap is done: this selector then holds the implementation that
    // -dealloc had before. Without the swap it would call itself.
    send(self, "qorv_dealloc"_sel);
}
Weak<> g_selfDuringDealloc;
bool g_weakWasNil = false;
void observerDealloc(Id self, Sel)
{
    // Dealloc code passes self around (a temporary retain and release) and reads weak references.
    g_weakWasNil = !g_selfDuringDealloc.lock();
    {
        // Whatever holds self must be gone before the super call frees it.
        std::vector<Value> args{self, self};
        g_trace.push_back("observer dealloc with " + std::to_string(args.size()) + " arguments");
    }
    sendSuper(cls("Observer"), self, "dealloc"_sel);
}
} // namespace

TEST(RuntimeLifetime, deallocReplacedByCategoryAndBySwapRunsEveryLevel)
{
    Class *view = ClassBuilder("MView", counted()).registerClass();
    Class *contents =
        ClassBuilder("MContentsView", view).method(def<&qorvDealloc>("qorv_dealloc")).registerClass();
    // The result is not kept, so the instance is released at the end of this statement.
    createInstance(contents); // a first instance dies with the host's dealloc chain
    EXPECT_EQ(g_trace, std::vector<std::string>{"dealloc MContentsView"});

    const MethodDefinition methods[] = {MethodDefinition{"dealloc", &thunk<&categoryDealloc>, "v@:"}};
    addCategory({"MView", "ThemeSupport", methods});
    // MContentsView has no -dealloc of its own, so this finds the inherited one. It must be read
    // after the category is added, to get categoryDealloc, and before the subclass receives its
    // own method.
    Method *original = contents->instanceMethod("dealloc"_sel);
    Method *replacement = contents->instanceMethod("qorv_dealloc"_sel);
    // Adding a method to the subclass, rather than exchanging with the inherited one, leaves MView
    // untouched. The plain MView instance at the end checks this.
    ASSERT_TRUE(
        contents->addMethod("dealloc"_sel, replacement->implementation(), replacement->typeEncoding()));
    contents->replaceMethod("qorv_dealloc"_sel, original->implementation(), original->typeEncoding());

    g_trace.clear();
    // Declared outside the block so that it outlives the object and can be asked about it
    // afterwards.
    Weak<> weak;
    {
        Ref<Object> v = createInstance(contents);
        weak = v.get();
    }
    EXPECT_EQ(g_trace, (std::vector<std::string>{"qorv_dealloc", "MView dealloc", "dealloc MContentsView"}));
    EXPECT_FALSE(weak.lock());
    g_trace.clear();
    createInstance(view); // the swap stays on the subclass
    EXPECT_EQ(g_trace, (std::vector<std::string>{"MView dealloc", "dealloc MView"}));
}

TEST(RuntimeLifetime, retainsInsideDeallocDoNotStartASecondDealloc)
{
    Class *observer =
        ClassBuilder("Observer", counted()).method(def<&observerDealloc>("dealloc")).registerClass();
    {
        Ref<Object> o = createInstance(observer);
        // Set while the object is alive, so that observerDealloc tests a reference that did point
        // at self.
        g_selfDuringDealloc = o.get();
    }
    // The argument list in observerDealloc retains and releases self after the count had already
    // reached zero. Falling back to zero there must not send -dealloc again.
    EXPECT_EQ(g_deallocs.load(), 1);
    EXPECT_TRUE(g_weakWasNil);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"observer dealloc with 2 arguments", "dealloc Observer"}));
}

TEST(RuntimeLifetime, associatedObjects_followTheirPolicyAndAreReleasedWithTheirOwner)
{
    const struct
    {
        AssociationPolicy policy;
        bool keepsValueAlive;
    } cases[] = {
        {AssociationPolicy::Retain, true},
        {AssociationPolicy::RetainNonatomic, true},
        {AssociationPolicy::Assign, false},
    };
    // Only the address serves as the key; the value is not read.
    static const char key = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.policy));
        g_deallocs = 0;
        Ref<Object> owner = createInstance(rootClass());
        Ref<Object> value = createInstance(counted());
        Weak<> weakValue = value.get();
        setAssociatedObject(owner, &key, value, c.policy);
        EXPECT_EQ(associatedObject(owner, &key), value);
        // In the Assign case the owner holds no count, so keep is what holds the value. In the
        // retaining cases keep is empty and the owner is the sole holder.
        Ref<Object> keep = c.keepsValueAlive ? Ref<Object>() : value; // an assigned value needs an owner
        value.reset();
        EXPECT_EQ(bool(weakValue.lock()), true);
        owner.reset();
        // A retained value dies with its owner here, while an assigned one lives on until keep is
        // reset below.
        EXPECT_EQ(bool(weakValue.lock()), !c.keepsValueAlive) << "released with its owner only when retained";
        keep.reset();
        EXPECT_FALSE(weakValue.lock());
        EXPECT_EQ(g_deallocs.load(), 1);
    }
}

TEST(RuntimeLifetime, associatedObjects_replacedRemovedAndKeyedByAddress)
{
    Ref<Object> view = createInstance(rootClass());
    // A selector's key serves as an association key without a separate static variable. The same
    // name gives the same key, also when the selector is built at run time with sel(), as checked
    // further down.
    const void *cacheKey = "qorvCachedTrackData"_sel.key();
    const void *flagKey = "qorvRefreshTrackLayout"_sel.key();
    Weak<> first;
    {
        Ref<Object> a = createInstance(counted());
        first = a.get();
        setAssociatedObject(view, cacheKey, a, AssociationPolicy::RetainNonatomic);
    }
    Ref<Object> flag = createInstance(rootClass());
    setAssociatedObject(view, flagKey, flag, AssociationPolicy::Retain);
    EXPECT_TRUE(first.lock());

    setAssociatedObject(view, cacheKey, createInstance(counted()), AssociationPolicy::RetainNonatomic);
    EXPECT_FALSE(first.lock()) << "the replaced value is released";
    EXPECT_EQ(associatedObject(view, flagKey), flag);
    EXPECT_EQ(associatedObject(view, sel("qorvCachedTrackData").key()), associatedObject(view, cacheKey));
    EXPECT_EQ(associatedObject(view, "otherKey"_sel.key()), nullptr);

    // Setting nullptr removes this one association and leaves the one under cacheKey in place.
    setAssociatedObject(view, flagKey, nullptr, AssociationPolicy::Retain);
    EXPECT_EQ(associatedObject(view, flagKey), nullptr);
    // The value replaced earlier was already counted, so the count restarts to cover only the one
    // still attached.
    g_deallocs = 0;
    removeAssociatedObjects(view);
    EXPECT_EQ(g_deallocs.load(), 1);
    EXPECT_EQ(associatedObject(view, cacheKey), nullptr);
    EXPECT_EQ(associatedObject(nullptr, cacheKey), nullptr);
}

namespace {
// Plays two parts: the object it holds owns an association, and the variable's own address is that
// association's key.
Ref<Object> g_elsewhere;
void associatingDealloc(Id self, Sel)
{
    // Dying values may change associations themselves (no lock is held while they are released).
    setAssociatedObject(g_elsewhere, &g_elsewhere, nullptr, AssociationPolicy::Retain);
    sendSuper(cls("Associating"), self, "dealloc"_sel);
}
} // namespace

TEST(RuntimeLifetime, associatedValuesReleasedByTheirOwnerMayTouchAssociations)
{
    Class *k =
        ClassBuilder("Associating", counted()).method(def<&associatingDealloc>("dealloc")).registerClass();
    g_elsewhere = createInstance(rootClass());
    setAssociatedObject(g_elsewhere, &g_elsewhere, createInstance(rootClass()), AssociationPolicy::Retain);
    {
        Ref<Object> owner = createInstance(rootClass());
        // The new instance is held by nothing but this association, so its -dealloc runs while the
        // owner is being torn down and changes another object's associations from there.
        setAssociatedObject(owner, &k, createInstance(k), AssociationPolicy::Retain);
    }
    // Only the Associating instance passes through countingDealloc; the others are plain root
    // objects and are not counted.
    EXPECT_EQ(g_deallocs.load(), 1);
    EXPECT_EQ(associatedObject(g_elsewhere, &g_elsewhere), nullptr);
    g_elsewhere.reset();
}

TEST(RuntimeLifetime, weakReferences_areClearedWhenTheObjectIsFreed)
{
    // Holding the Ref through a pointer lets the test destroy the strong reference itself at a
    // chosen moment.
    auto object = std::make_unique<Ref<Object>>(createInstance(counted()));
    Weak<> a = object->get();
    Weak<> b = a;
    Weak<> c;
    c = b;
    {
        // Unregistering one weak reference must leave the others to the same object registered,
        // which the locks of a and c below check.
        Weak<> shortLived = object->get(); // goes away first, unregistering itself
    }
    EXPECT_EQ(a.lock(), *object);
    EXPECT_EQ(c.lock(), *object);
    // Resetting b by hand empties it while the object is still alive, so this is not the clearing
    // done on free.
    b.reset();
    EXPECT_FALSE(b.lock());
    object.reset();
    EXPECT_FALSE(a.lock());
    EXPECT_FALSE(c.lock());
    a = nullptr;
    Weak<Class> classWeak = rootClass(); // class objects never die
    EXPECT_EQ(classWeak.lock().get(), rootClass());
}

TEST(RuntimeLifetime, weakLoadRacingTheLastReleaseNeverRevivesOrDoublesADealloc)
{
    constexpr int rounds = 2000;
    g_deallocs = 0;
    for (int i = 0; i < rounds; ++i) {
        Ref<Object> object = createInstance(counted());
        Weak<> weak = object.get();
        std::atomic<bool> go{false};
        std::thread loader([&] {
            while (!go)
                ;
            // Both outcomes are valid. If the lock comes too late it yields nil; if it succeeds,
            // got may be the last reference, and -dealloc then runs on this thread when got goes
            // out of scope.
            Ref<Object> got = weak.lock();
            if (got) {
                EXPECT_EQ(classOf(got), counted());
            }
        });
        go = true;
        object.reset();
        // Joining first guarantees that a reference won by the loader is gone too, so the lock
        // below must fail whichever side came last.
        loader.join();
        EXPECT_FALSE(weak.lock());
    }
    // A higher count would mean a second dealloc for some object, a lower one an object that was
    // never freed.
    EXPECT_EQ(g_deallocs.load(), rounds);
    g_trace.clear();
}

TEST(RuntimeLifetime, onceToken_runsItsWorkOnceAcrossThreads)
{
    static OnceToken token;
    std::atomic<int> runs{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] { once(token, [&] { ++runs; }); });
    for (std::thread &t : threads)
        t.join();
    // A call made long after the work is finished must skip it as well, not just the calls that
    // raced.
    once(token, [&] { ++runs; });
    EXPECT_EQ(runs.load(), 1);
}
