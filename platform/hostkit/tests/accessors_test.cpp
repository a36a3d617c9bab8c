// Accessors made from a member of a class's state: each kind of member read and stored through
// real message sends, with the type encodings hand-written methods have, the reference counting
// of object setters, copies, weak members, and receivers of another class.

#include "hostkit/accessors.h"
#include "testsupport/hostkitfixtures.h"

#include <functional>
#include <gtest/gtest.h>

using namespace rt;
using namespace hktest;

namespace {

// One member for each kind of storage the accessor templates are tried on: numbers, a bool, strong
// objects, geometry structs, a selector and a weak reference. The non-zero defaults (0.5, 3 and
// the frame) let the first test tell constructed state from zeroed memory.
struct ProbeData
{
    double level = 0.5;
    std::int64_t count = 3;
    bool on = false;
    Obj colour;
    Obj label;
    Rect frame{{1, 2}, {3, 4}};
    Point origin;
    Sel action{};
    Weak<Object> owner;
};

// Global because the accessor templates take the slot as a template argument. It is bound to the
// "_probe" member only in probeClass, so that function must have run before an accessor built on
// the slot is sent.
hk::IvarSlot<ProbeData> g_probe;

ProbeData &probeOf(Id self)
{
    return g_probe(self);
}

// The one table behind two classes: AccessorProbe, which has the state, and AccessorStranger,
// which does not. An accessor added here lands on both.
std::span<const MethodDefinition> probeMethods()
{
    // Static because the returned span only refers to the array; a local table would be gone by
    // the time the class builder read it.
    static const MethodDefinition table[] = {
        hk::getter<g_probe, &ProbeData::level>("level"),
        hk::setter<g_probe, &ProbeData::level>("setLevel:"),
        hk::getter<g_probe, &ProbeData::count>("count"),
        hk::setter<g_probe, &ProbeData::count>("setCount:"),
        hk::getter<g_probe, &ProbeData::on>("isOn"),
        hk::setter<g_probe, &ProbeData::on>("setOn:"),
        hk::getter<g_probe, &ProbeData::colour>("colour"),
        hk::setter<g_probe, &ProbeData::colour>("setColour:"),
        hk::getter<g_probe, &ProbeData::label>("label"),
        hk::copySetter<g_probe, &ProbeData::label>("setLabel:"),
        hk::getter<g_probe, &ProbeData::frame>("frame"),
        hk::setter<g_probe, &ProbeData::frame>("setFrame:"),
        // Reached through a state function rather than the slot itself.
        hk::getter<probeOf, &ProbeData::origin>("origin"),
        hk::setter<probeOf, &ProbeData::origin>("setOrigin:"),
        hk::getter<g_probe, &ProbeData::action>("action"),
        hk::setter<g_probe, &ProbeData::action>("setAction:"),
        hk::getter<g_probe, &ProbeData::owner>("owner"),
        hk::setter<g_probe, &ProbeData::owner>("setOwner:"),
    };
    return table;
}

Class *probeClass()
{
    // The static runs the lambda once, so every test shares one registered class and the name is
    // not registered again.
    static Class *c = [] {
        Class *made = ClassBuilder("AccessorProbe", cls("NSObject"))
                          .ivar<ProbeData>("_probe")
                          .methods(probeMethods())
                          .registerClass();
        // Binding needs the finished Class, so it follows registerClass.
        g_probe.bind(made, "_probe");
        return made;
    }();
    return c;
}

// Registers and binds the class first, because make looks it up by name.
Obj makeProbe()
{
    probeClass();
    return make("AccessorProbe");
}

// A mutable source for the copy setter: adding to it after it was stored shows whether the probe
// kept the array itself or a copy.
Obj mutableArrayWith(const char *text)
{
    Obj list = make("NSMutableArray");
    send(list, "addObject:"_sel, hk::str(text));
    return list;
}

// Reads the defaults, stores a different value of each plain kind, then reads them back. The
// floating-point values used have exact binary forms, so plain equality is enough.
TEST(Accessors, gettersAnswerInitialStateAndSettersStoreEachKind)
{
    const Obj probe = makeProbe();
    EXPECT_EQ(send<double>(probe, "level"_sel), 0.5);
    EXPECT_EQ(send<std::int64_t>(probe, "count"_sel), 3);
    EXPECT_FALSE(send<bool>(probe, "isOn"_sel));
    EXPECT_EQ(send<Obj>(probe, "colour"_sel), nullptr);
    EXPECT_EQ(send<Rect>(probe, "frame"_sel), (Rect{{1, 2}, {3, 4}}));

    send(probe, "setLevel:"_sel, -2.25);
    send(probe, "setCount:"_sel, std::int64_t(-7));
    send(probe, "setOn:"_sel, true);
    send(probe, "setFrame:"_sel, Rect{{-5, 6.5}, {0, 120}});
    send(probe, "setOrigin:"_sel, Point{7, -8});
    send(probe, "setAction:"_sel, "performClick:"_sel);

    EXPECT_EQ(send<double>(probe, "level"_sel), -2.25);
    EXPECT_EQ(send<std::int64_t>(probe, "count"_sel), -7);
    EXPECT_TRUE(send<bool>(probe, "isOn"_sel));
    EXPECT_EQ(send<Rect>(probe, "frame"_sel), (Rect{{-5, 6.5}, {0, 120}}));
    EXPECT_EQ(send<Point>(probe, "origin"_sel), (Point{7, -8}));
    EXPECT_EQ(send<Sel>(probe, "action"_sel), "performClick:"_sel);

    // Instances keep their own state.
    const Obj other = makeProbe();
    EXPECT_EQ(send<double>(other, "level"_sel), 0.5);
    EXPECT_FALSE(send<bool>(other, "isOn"_sel));
}

// An encoding is the return type, then "@:" for the receiver and the selector, then the argument.
// So "v@:d" is a setter taking a double, and in "v@::" the last colon is a selector argument. The
// weak member is uneven: its getter's return type encodes as "?", while its setter takes an
// ordinary object, "@".
TEST(Accessors, typeEncodingsMatchHandWrittenMethods_whenMadeFromMembers)
{
    Class *c = probeClass();
    const struct
    {
        const char *selector;
        const char *types;
    } cases[] = {
        {"level", "d@:"},      {"setLevel:", "v@:d"},  {"count", "q@:"},           {"setCount:", "v@:q"},
        {"isOn", "B@:"},       {"setOn:", "v@:B"},     {"colour", "@@:"},          {"setColour:", "v@:@"},
        {"setLabel:", "v@:@"}, {"frame", "{Rect}@:"},  {"setFrame:", "v@:{Rect}"}, {"origin", "{Point}@:"},
        {"action", ":@:"},     {"setAction:", "v@::"}, {"owner", "?@:"},           {"setOwner:", "v@:@"},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.selector);
        const Method *m = c->instanceMethod(sel(row.selector));
        // Stops here on a missing selector, since the next line dereferences the method.
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->typeEncoding(), row.types);
    }
}

// Weak references watch the objects' lifetimes without extending them. Each object is created in
// an inner scope, so that when the scope ends the probe's reference is the last strong one.
TEST(Accessors, objectSetterRetainsNewAndReleasesOld)
{
    const Obj probe = makeProbe();
    Weak<Object> first;
    Weak<Object> second;
    {
        Obj red = make("NSObject");
        first = red.get();
        send(probe, "setColour:"_sel, red);
    }
    // Only the probe holds it now.
    ASSERT_TRUE(first.lock());
    // Both strong references here are temporaries that end with the statement. Keeping either in a
    // variable would hold the first object alive and make the later release check fail.
    EXPECT_EQ(send<Obj>(probe, "colour"_sel).get(), first.lock().get());

    // Storing the object already held keeps it.
    send(probe, "setColour:"_sel, send<Obj>(probe, "colour"_sel).get());
    ASSERT_TRUE(first.lock());
    EXPECT_EQ(send<Obj>(probe, "colour"_sel).get(), first.lock().get());

    {
        Obj blue = make("NSObject");
        second = blue.get();
        send(probe, "setColour:"_sel, blue);
    }
    // The probe held the last reference to the first object, so storing the second must have freed
    // it.
    EXPECT_FALSE(first.lock());
    ASSERT_TRUE(second.lock());

    // Storing nil goes through the same path: the old object is released and the getter then
    // answers nil.
    send(probe, "setColour:"_sel, nullptr);
    EXPECT_FALSE(second.lock());
    EXPECT_EQ(send<Obj>(probe, "colour"_sel), nullptr);
}

TEST(Accessors, copySetterStoresACopy_whenTheSourceChangesLater)
{
    const Obj probe = makeProbe();
    const Obj source = mutableArrayWith("one");
    send(probe, "setLabel:"_sel, source);
    send(source, "addObject:"_sel, hk::str("two"));

    const Obj stored = send<Obj>(probe, "label"_sel);
    ASSERT_NE(stored, nullptr);
    // A different object shows a copy was made; the count below shows when. The source holds two
    // items by now, the stored array still one, so the copy dates from the setter call.
    EXPECT_NE(stored.get(), source.get());
    EXPECT_EQ(send<std::int64_t>(stored, "count"_sel), 1);

    send(probe, "setLabel:"_sel, nullptr);
    EXPECT_EQ(send<Obj>(probe, "label"_sel), nullptr);
}

TEST(Accessors, weakMemberIsNotRetainedAndReadsNilOnceFreed)
{
    const Obj probe = makeProbe();
    {
        Obj owner = make("NSObject");
        send(probe, "setOwner:"_sel, owner);
        // Read while the local reference is still alive. Once the scope closes nothing owns the
        // object, and the same getter must answer nil rather than a stale pointer.
        EXPECT_EQ(send<Obj>(probe, "owner"_sel).get(), owner.get());
    }
    EXPECT_EQ(send<Obj>(probe, "owner"_sel), nullptr);
}

TEST(Accessors, raiseInvalidArgument_whenReceiverLacksTheState)
{
    // Binds the slot to the proper class first, so the exceptions below come from the receiver's
    // class and not from an unbound slot.
    probeClass();
    // The same methods on a class without the state, as a method sent to the wrong class would be.
    static Class *stranger =
        ClassBuilder("AccessorStranger", cls("NSObject")).methods(probeMethods()).registerClass();
    ASSERT_NE(stranger, nullptr);
    const Obj object = make("AccessorStranger");
    // Wrapped in callables because each send has its own return and argument types; together they
    // cover getters and setters of several kinds.
    const struct
    {
        const char *what;
        std::function<void()> send;
    } cases[] = {
        {"number getter",
         [&] {
             send<double>(object, "level"_sel);
         }},
        {"bool setter",
         [&] {
             send(object, "setOn:"_sel, true);
         }},
        {"object setter",
         [&] {
             send(object, "setColour:"_sel, object);
         }},
        {"geometry getter",
         [&] {
             send<Rect>(object, "frame"_sel);
         }},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.what);
        try {
            row.send();
            // Reached only if the accessor returned normally on an object that has no such state.
            ADD_FAILURE() << "no exception";
        } catch (const Exception &e) {
            EXPECT_EQ(e.name(), InvalidArgumentException);
        }
    }
}

} // namespace
