// Registration by name, class hierarchy questions, the object header and instance variables.

#include "runtime/runtime.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

using namespace rt;

namespace {

std::int64_t answerOne(Id, Sel)
{
    return 1;
}

// Class methods receive the class object as self. The result differs from answerOne's, so a test
// can tell which one ran.
std::int64_t classAnswerTwo(Class *, Sel)
{
    return 2;
}

// A chain HView, HNode, HLeaf with HOther beside it. Members are initialised in declaration order,
// so each class must stand after its superclass. "draw" is an instance method of HView and "make"
// a class method of HNode, so each lookup has a place where it is own, inherited or absent.
struct Hierarchy
{
    Class *view = ClassBuilder("HView", rootClass()).method(def<&answerOne>("draw")).registerClass();
    Class *node = ClassBuilder("HNode", view).classMethod(def<&classAnswerTwo>("make")).registerClass();
    Class *leaf = ClassBuilder("HLeaf", node).registerClass();
    Class *other = ClassBuilder("HOther", rootClass()).registerClass();
};

// A name registers once per process and no test changes these classes: one hierarchy for all.
const Hierarchy &hierarchy()
{
    static const Hierarchy h;
    return h;
}

} // namespace

TEST(RuntimeClasses, lookUpClass_answersRegisteredClassesAndNullForAbsentOnes)
{
    // The dot has no meaning to the runtime: the whole text is one key, so neither half finds the
    // class, and neither does another letter case.
    Class *dotted = ClassBuilder("MAGUI.MADynamicScaleNode", rootClass()).registerClass();
    ASSERT_NE(dotted, nullptr);

    const struct
    {
        const char *name;
        Class *expected;
    } cases[] = {
        {"NSObject", rootClass()}, {"MAGUI.MADynamicScaleNode", dotted}, {"MADynamicScaleNode", nullptr},
        {"MAGUI", nullptr},        {"CLgSectionView", nullptr},          {"", nullptr},
        {"nsobject", nullptr},
    };
    for (const auto &c : cases)
        EXPECT_EQ(lookUpClass(c.name), c.expected) << c.name;
    EXPECT_EQ(dotted->name(), "MAGUI.MADynamicScaleNode");
}

TEST(RuntimeClasses, registerClass_refusesTakenNamesMissingSuperclassesAndDuplicateIvars)
{
    Class *first = ClassBuilder("Twice", rootClass()).method(def<&answerOne>("draw")).registerClass();
    ASSERT_NE(first, nullptr);

    EXPECT_EQ(ClassBuilder("Twice", rootClass()).registerClass(), nullptr);
    // The name alone decides; another superclass does not make it free.
    EXPECT_EQ(ClassBuilder("Twice", first).registerClass(), nullptr);
    EXPECT_EQ(ClassBuilder("NSObject", rootClass()).registerClass(), nullptr);
    // The string_view picks the constructor that looks the superclass up by name.
    EXPECT_EQ(ClassBuilder("Orphan", std::string_view("NoSuchSuperclass")).registerClass(), nullptr);
    // The cast picks the pointer constructor. With no superclass name to fall back on,
    // registration has nothing to inherit from and is refused.
    EXPECT_EQ(ClassBuilder("Rootless", static_cast<Class *>(nullptr)).registerClass(), nullptr);
    EXPECT_EQ(ClassBuilder("MetaChild", first->metaclass()).registerClass(), nullptr);
    // Ivars clash by name even when their types differ.
    EXPECT_EQ(ClassBuilder("TwoFields", rootClass()).ivar<int>("a").ivar<double>("a").registerClass(),
              nullptr);
    EXPECT_EQ(ClassBuilder("", rootClass()).registerClass(), nullptr);

    // The first registration is untouched by the refused ones.
    EXPECT_EQ(lookUpClass("Twice"), first);
    EXPECT_EQ(send<std::int64_t>(createInstance(first), "draw"_sel), 1);
    // Refused names must not stay behind in the class table, or a later correct registration would
    // fail.
    EXPECT_EQ(lookUpClass("Orphan"), nullptr);
    EXPECT_EQ(lookUpClass("TwoFields"), nullptr);
}

TEST(RuntimeClasses, defineClass_registersFromTablesWithSuperclassByName)
{
    const MethodDefinition instanceMethods[] = {def<&answerOne>("draw")};
    const MethodDefinition classMethods[] = {def<&classAnswerTwo>("make")};
    const IvarDefinition ivars[] = {{"_frame", &ivarType<Rect>()}, {"_tag", &ivarType<std::int64_t>()}};
    // Order matters: TButton finds TView because the row before it has been registered by then.
    const ClassDefinition table[] = {
        {"TView", "NSObject", instanceMethods, {}, ivars},
        {"TButton", "TView", {}, classMethods},
        {"TButton", "TView"},      // taken
        {"TLost", "TNotYetThere"}, // no such superclass
    };
    // Collects nulls as well, so that each index matches its row in the table.
    std::vector<Class *> made;
    for (const ClassDefinition &d : table)
        made.push_back(defineClass(d));
    ASSERT_NE(made[0], nullptr);
    ASSERT_NE(made[1], nullptr);
    EXPECT_EQ(made[2], nullptr);
    EXPECT_EQ(made[3], nullptr);
    EXPECT_EQ(made[1]->superclass(), made[0]);
    EXPECT_EQ(send<std::int64_t>(createInstance(made[1]), "draw"_sel), 1);
    EXPECT_EQ(send<std::int64_t>(made[1], "make"_sel), 2);
    // The count is of methods accepted, and an own method is not replaced by adding it again.
    EXPECT_EQ(addMethods(made[0], instanceMethods), 0); // already defined there
    // The ivars belong to TView, so this reads and writes inherited storage through a TButton.
    Ref<Object> button = createInstance(made[1]);
    EXPECT_TRUE(writeIvar(button, "_frame", Rect{{1, 2}, {3, 4}}));
    EXPECT_EQ(readIvar<Rect>(button, "_frame"), (Rect{{1, 2}, {3, 4}}));
    // Writing _frame must not spill into the ivar laid out after it.
    EXPECT_EQ(readIvar<std::int64_t>(button, "_tag"), 0);
}

// Kind accepts any class on the superclass chain, member just the object's direct class. A leaf is
// thus a kind of HView but a member of HLeaf alone.
TEST(RuntimeClasses, isKindOfClass_followsSuperclassChainsForInstancesAndClassObjects)
{
    const Hierarchy &h = hierarchy();
    Ref<Object> leaf = createInstance(h.leaf);
    Ref<Object> view = createInstance(h.view);
    const struct
    {
        Id object;
        Class *cls;
        bool kind;
        bool member;
    } cases[] = {
        {leaf, h.leaf, true, true},
        {leaf, h.node, true, false},
        {leaf, h.view, true, false},
        {leaf, rootClass(), true, false},
        {leaf, h.other, false, false},
        {view, h.leaf, false, false},
        {view, h.view, true, true},
        {nullptr, h.view, false, false},
        {leaf, nullptr, false, false},
        // A class object is an instance of its metaclass, whose chain ends in the root class.
        {h.leaf, h.leaf->metaclass(), true, true},
        {h.leaf, h.view->metaclass(), true, false},
        {h.leaf, rootClass(), true, false},
        {h.leaf, h.leaf, false, false},
    };
    for (const auto &c : cases) {
        // A null class has no name to ask for, while className itself copes with a nil object.
        SCOPED_TRACE(std::string(className(c.object)) + " / " +
                     (c.cls ? std::string(c.cls->name()) : "null"));
        EXPECT_EQ(isKindOfClass(c.object, c.cls), c.kind);
        EXPECT_EQ(isMemberOfClass(c.object, c.cls), c.member);
        // The same questions as messages. For a nil object no method can run, so the send has to
        // produce false by itself.
        EXPECT_EQ(send<bool>(c.object, "isKindOfClass:"_sel, c.cls), c.kind);
        EXPECT_EQ(send<bool>(c.object, "isMemberOfClass:"_sel, c.cls), c.member);
    }
}

TEST(RuntimeClasses, classNamesAndChains_answerForInstancesClassesAndNil)
{
    const Hierarchy &h = hierarchy();
    Ref<Object> leaf = createInstance(h.leaf);
    EXPECT_EQ(className(leaf), "HLeaf");
    EXPECT_EQ(className(h.leaf), "HLeaf"); // a class object's class is its metaclass, named alike
    EXPECT_EQ(className(nullptr), "nil");
    EXPECT_EQ(classOf(leaf), h.leaf);
    EXPECT_EQ(classOf(nullptr), nullptr);
    EXPECT_EQ(send<Class *>(leaf, "class"_sel), h.leaf);
    // A class object answers itself here, not its metaclass, because the root's class method hides
    // the instance method of the same name.
    EXPECT_EQ(send<Class *>(h.leaf, "class"_sel), h.leaf);
    EXPECT_EQ(send<Class *>(leaf, "superclass"_sel), h.node);
    EXPECT_EQ(send<Class *>(h.leaf, "superclass"_sel), h.node);

    EXPECT_FALSE(h.leaf->isMetaclass());
    EXPECT_TRUE(h.leaf->metaclass()->isMetaclass());
    // Metaclasses form a chain parallel to the classes: HLeaf's inherits from HNode's, which is
    // what makes "make" reachable from HLeaf.
    EXPECT_EQ(h.leaf->metaclass()->superclass(), h.node->metaclass());
    EXPECT_EQ(h.leaf->metaclass()->nonMetaclass(), h.leaf);
    Class *rootMeta = rootClass()->metaclass();
    // The class of a metaclass is the root metaclass directly, not the metaclass of its
    // superclass.
    EXPECT_EQ(h.leaf->metaclass()->metaclass(), rootMeta);
    // The loop closes here: the root metaclass is its own class, and its superclass is the root
    // class, so class objects also answer root instance methods.
    EXPECT_EQ(rootMeta->metaclass(), rootMeta);
    EXPECT_EQ(rootMeta->superclass(), rootClass());
    EXPECT_EQ(rootClass()->superclass(), nullptr);
}

// The first question for a selector has to search the chain, the later ones may use what was
// cached. Both must agree, for absent methods too.
TEST(RuntimeClasses, respondsToSelector_coversOwnInheritedClassAndAbsentMethods)
{
    const Hierarchy &h = hierarchy();
    Ref<Object> leaf = createInstance(h.leaf);
    Ref<Object> other = createInstance(h.other);
    const struct
    {
        Id object;
        const char *selector;
        bool expected;
    } cases[] = {
        {leaf, "draw", true},                  // inherited from HView
        {other, "draw", false},                // a sibling branch
        {leaf, "make", false},                 // a class method is not an instance method
        {h.leaf, "make", true},                // inherited class method
        {h.view, "make", false},               // defined below HView only
        {h.leaf, "draw", false},               // instance method asked of the class
        {h.leaf, "respondsToSelector:", true}, // root instance methods answer for classes too
        {leaf, "respondsToSelector:", true},
        {leaf, "noSuchThing:", false},
        {nullptr, "draw", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(className(c.object)) + " " + c.selector);
        EXPECT_EQ(respondsToSelector(c.object, sel(c.selector)), c.expected);
        EXPECT_EQ(send<bool>(c.object, "respondsToSelector:"_sel, sel(c.selector)), c.expected);
        // Asked again, now answered from the cache.
        EXPECT_EQ(respondsToSelector(c.object, sel(c.selector)), c.expected);
    }
    // Asks a class about its instances, so "draw" is true here although HLeaf as a receiver does
    // not respond to it.
    EXPECT_TRUE(send<bool>(h.leaf, "instancesRespondToSelector:"_sel, "draw"_sel));
    EXPECT_FALSE(send<bool>(h.other, "instancesRespondToSelector:"_sel, "draw"_sel));
}

TEST(RuntimeClasses, objectHeader_firstWordIsTheClass)
{
    const Hierarchy &h = hierarchy();
    for (Class *cls : {h.view, h.leaf, rootClass()}) {
        Ref<Object> object = createInstance(cls);
        Class *word = nullptr;
        // Copying the bytes reads the header without access to private members and without
        // breaking aliasing rules.
        std::memcpy(&word, object.get(), sizeof word);
        EXPECT_EQ(word, cls) << cls->name();
    }
    // A class is an object too, so the same word of HLeaf holds its metaclass.
    Class *word = nullptr;
    std::memcpy(&word, h.leaf, sizeof word);
    EXPECT_EQ(word, h.leaf->metaclass());
}

namespace {
// Owns heap memory through both members, so storing it needs real construction, copying and
// destruction, not a copy of bytes.
struct Geometry
{
    std::string label;
    std::vector<int> rows;
};
} // namespace

TEST(RuntimeClasses, ivars_areFoundByNameAndReadOnlyAsTheirDeclaredType)
{
    Class *view = ClassBuilder("IView", rootClass())
                      .ivar<int>("docwControlsViewType")
                      .ivar<double>("alpha")
                      .registerClass();
    // Declares its ivars on top of inherited ones, so the object below has storage from two
    // classes.
    Class *sub =
        ClassBuilder("ISub", view).ivar<Geometry>("geometry").ivar<Ref<Object>>("child").registerClass();
    ASSERT_NE(sub, nullptr);
    Ref<Object> object = createInstance(sub);
    Ref<Object> plain = createInstance(view);

    // Fresh instances start value-initialised.
    EXPECT_EQ(readIvar<int>(object, "docwControlsViewType"), 0);
    EXPECT_TRUE(writeIvar<int>(object, "docwControlsViewType", 2));
    EXPECT_TRUE(writeIvar<double>(object, "alpha", 0.5));
    // Assigns over a value that was constructed with the instance.
    EXPECT_TRUE(writeIvar<Geometry>(object, "geometry", Geometry{"strip", {1, 2}}));

    EXPECT_EQ(readIvar<int>(object, "docwControlsViewType"), 2);
    EXPECT_EQ(readIvar<int>(plain, "docwControlsViewType"), 0); // instances do not share storage
    EXPECT_EQ(readIvar<double>(object, "alpha"), 0.5);
    // readIvar answers an optional, hence the arrow.
    EXPECT_EQ(readIvar<Geometry>(object, "geometry")->rows, (std::vector<int>{1, 2}));

    // Wrong types, absent names, nil and objects of other classes answer nothing.
    EXPECT_EQ(readIvar<std::int64_t>(object, "docwControlsViewType"), std::nullopt);
    // Types must match exactly: a float read of a double is refused, not converted.
    EXPECT_EQ(readIvar<float>(object, "alpha"), std::nullopt);
    EXPECT_EQ(readIvar<int>(object, "noSuchIvar"), std::nullopt);
    EXPECT_EQ(readIvar<int>(nullptr, "docwControlsViewType"), std::nullopt);
    // The name exists, but in a subclass of this object's class.
    EXPECT_EQ(readIvar<Geometry>(plain, "geometry"), std::nullopt);
    EXPECT_FALSE(writeIvar<std::int64_t>(object, "docwControlsViewType", 3));
    // The refused write has left the old value in place.
    EXPECT_EQ(readIvar<int>(object, "docwControlsViewType"), 2);

    // Lookup climbs from ISub to its superclass and answers the ivar declared there, so the owner
    // is IView.
    const Ivar *v = sub->ivar("docwControlsViewType");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->owner(), view);
    EXPECT_STREQ(v->typeEncoding(), "i");
    EXPECT_STREQ(sub->ivar("child")->typeEncoding(), "@");
    // The search goes up the chain, not down into subclasses.
    EXPECT_EQ(view->ivar("geometry"), nullptr);
    // A pointer obtained for another class's instance is refused even by a matching type.
    const Ivar *unrelated = ClassBuilder("IOther", rootClass())
                                .ivar<int>("docwControlsViewType")
                                .registerClass()
                                ->ivar("docwControlsViewType");
    EXPECT_EQ(unrelated->pointer<int>(object), nullptr);
}

TEST(RuntimeClasses, ivars_objectValuesAreReleasedWithTheirOwner)
{
    Class *holder = ClassBuilder("IHolder", rootClass())
                        .ivar<Ref<Object>>("child")
                        .ivar<std::string>("name")
                        .registerClass();
    // Declared outside the block so that it can be asked after the owner is gone.
    Weak<> child;
    {
        Ref<Object> owner = createInstance(holder);
        Ref<Object> made = createInstance(rootClass());
        child = made.get();
        ASSERT_TRUE(writeIvar<Ref<Object>>(owner, "child", made));
        // At 200 characters the text is too long for a string's inline buffer, so a skipped
        // destructor would leak and show under a leak checker.
        ASSERT_TRUE(writeIvar<std::string>(owner, "name", std::string(200, 'x'))); // heap storage to free
        // Drops the test's own strong reference. The child living on afterwards proves that the
        // ivar holds one.
        made.reset();
        EXPECT_TRUE(child.lock());
    }
    // The owner died with the block, and releasing its ivar must have ended the child as well.
    EXPECT_FALSE(child.lock());
}
