// NSArray and NSMutableArray: ordered, strongly held elements. Nil elements are refused and
// indices are checked, as on the platform, so faults show where they happen.

#include "internal.h"

#include <algorithm>

namespace hk {

namespace {

// The one state of both array classes; the mutable class inherits the variable from NSArray.
struct ArrayData
{
    std::vector<Obj> items;
};

IvarSlot<ArrayData> g_array;
rt::Class *g_arrayClass = nullptr;
rt::Class *g_mutableArrayClass = nullptr;

// Takes the class as a parameter so that a factory method sent to a subclass gives an instance of
// that subclass.
Obj make(rt::Class *cls, std::vector<Obj> items)
{
    Obj a = rt::createInstance(cls);
    g_array(a).items = std::move(items);
    return a;
}

std::vector<Obj> &itemsOf(rt::Id self)
{
    return g_array(self).items;
}

// limit is exclusive, and callers pass the size for access or the size plus one for insertion. The
// message names the existing elements either way: with three, reading index 3 raises with [0 ..
// 2], while inserting at 3 is accepted.
void checkIndex(rt::Id self, std::int64_t index, size_t limit)
{
    if (index < 0 || size_t(index) >= limit)
        rt::raise("NSRangeException", "index " + std::to_string(index) + " beyond bounds [0 .. " +
                                          std::to_string(std::int64_t(itemsOf(self).size()) - 1) + "]");
}

Obj checked(rt::Id object)
{
    if (!object)
        rt::raise(rt::InvalidArgumentException, "attempt to insert nil object");
    return Obj(object);
}

Obj arrayC(rt::Class *self, rt::Sel)
{
    return make(self, {});
}
Obj arrayWithObject(rt::Class *self, rt::Sel, rt::Id o)
{
    return make(self, {checked(o)});
}
Obj arrayWithObjects(rt::Class *self, rt::Sel, rt::Args rest)
{
    std::vector<Obj> items;
    for (const rt::Value &v : rest) {
        // Arguments a, nil, b therefore give an array of one element.
        if (v.isNil())
            break; // the list ends at the first nil, as the platform's does
        items.emplace_back(v.toObject());
    }
    return make(self, std::move(items));
}
Obj arrayWithArray(rt::Class *self, rt::Sel, rt::Id other)
{
    // items() returns a copy, and an empty list for anything that is not an array, so this does
    // not raise on a wrong argument.
    return make(self, items(other));
}
// The capacity is a hint without effect here; the vector grows as elements are added.
Obj arrayWithCapacity(rt::Class *self, rt::Sel, std::int64_t)
{
    return make(self, {});
}

std::int64_t count(rt::Id self, rt::Sel)
{
    return std::int64_t(itemsOf(self).size());
}

// Returns the element without a reference of its own, so a caller who goes on to change the array
// must retain it first.
rt::Id objectAtIndex(rt::Id self, rt::Sel, std::int64_t i)
{
    checkIndex(self, i, itemsOf(self).size());
    return itemsOf(self)[size_t(i)].get();
}

rt::Id firstObject(rt::Id self, rt::Sel)
{
    // An empty array gives nil here, where objectAtIndex: would raise.
    return itemsOf(self).empty() ? nullptr : itemsOf(self).front().get();
}
rt::Id lastObject(rt::Id self, rt::Sel)
{
    return itemsOf(self).empty() ? nullptr : itemsOf(self).back().get();
}

// Finds the first element that is equal by the objects' own isEqual:, which may be a different
// object; indexOfObjectIdenticalTo: compares pointers.
std::int64_t indexOfObject(rt::Id self, rt::Sel, rt::Id o)
{
    const auto &v = itemsOf(self);
    for (size_t i = 0; i < v.size(); ++i)
        if (objectsEqual(v[i], o))
            return std::int64_t(i);
    return INT64_MAX; // NSNotFound
}

std::int64_t indexOfObjectIdenticalTo(rt::Id self, rt::Sel, rt::Id o)
{
    const auto &v = itemsOf(self);
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i].get() == o)
            return std::int64_t(i);
    return INT64_MAX;
}

bool containsObject(rt::Id self, rt::Sel, rt::Id o)
{
    return indexOfObject(self, {}, o) != INT64_MAX;
}

// Serves isEqual: too, so an argument that is not an array gives false instead of raising. Mutable
// and immutable arrays are equal when their elements are equal in the same order.
bool isEqualToArray(rt::Id self, rt::Sel, rt::Id other)
{
    const ArrayData *o = g_array.find(other);
    if (!o)
        return false;
    const auto &v = itemsOf(self);
    if (v.size() != o->items.size())
        return false;
    for (size_t i = 0; i < v.size(); ++i)
        if (!objectsEqual(v[i], o->items[i]))
            return false;
    return true;
}

// Equal arrays have equal counts, so equal objects get equal hashes as required. Different arrays
// of two elements both hash to 2 and are told apart by isEqual:. The hash changes when a mutable
// array grows or shrinks.
std::int64_t hash(rt::Id self, rt::Sel)
{
    return std::int64_t(itemsOf(self).size());
}

rt::Value copyWithZone(rt::Id self, rt::Sel, rt::Id)
{
    // A plain NSArray cannot change, so it serves as its own copy. Mutable arrays and other
    // subclasses get a new NSArray that shares the elements.
    if (rt::classOf(self) == g_arrayClass)
        return rt::Value(self);
    return make(g_arrayClass, itemsOf(self));
}

Obj mutableCopyWithZone(rt::Id self, rt::Sel, rt::Id)
{
    return make(g_mutableArrayClass, itemsOf(self));
}

Obj description(rt::Id self, rt::Sel)
{
    // Elements a and b print on lines of their own between the parentheses, with a comma after a
    // and none after b.
    QString text = QStringLiteral("(");
    const auto &v = itemsOf(self);
    for (size_t i = 0; i < v.size(); ++i)
        text +=
            QStringLiteral("\n    ") + describe(v[i]) + (i + 1 < v.size() ? QStringLiteral(",") : QString());
    return str(text + QStringLiteral("\n)"));
}

Obj joined(rt::Id self, rt::Sel, rt::Id separator)
{
    QStringList parts;
    // Elements need not be strings, as each is joined by its description.
    for (const Obj &o : itemsOf(self))
        parts << describe(o);
    return str(parts.join(qstr(separator)));
}

Obj byAdding(rt::Id self, rt::Sel, rt::Id o)
{
    // Works on a copy, so the receiver stays unchanged, and the result is immutable even for a
    // mutable receiver.
    std::vector<Obj> v = itemsOf(self);
    v.push_back(checked(o));
    return make(g_arrayClass, std::move(v));
}

// A negative result from the selector puts a before b, and zero or more does not. Equal elements
// keep their order. The selector must order consistently, as std::stable_sort is undefined for a
// contradictory comparison.
void sortBySelector(std::vector<Obj> &v, rt::Sel selector)
{
    std::stable_sort(v.begin(), v.end(), [selector](const Obj &a, const Obj &b) {
        return rt::send<std::int64_t>(a, selector, b.get()) < 0;
    });
}

Obj sortedArray(rt::Id self, rt::Sel, rt::Sel selector)
{
    std::vector<Obj> v = itemsOf(self);
    sortBySelector(v, selector);
    return make(g_arrayClass, std::move(v));
}

void addObject(rt::Id self, rt::Sel, rt::Id o)
{
    itemsOf(self).push_back(checked(o));
}

void addObjectsFromArray(rt::Id self, rt::Sel, rt::Id other)
{
    // items() copies the list before the loop starts, so an array can be added to itself: a, b
    // becomes a, b, a, b.
    for (Obj &o : items(other))
        itemsOf(self).push_back(std::move(o));
}

void insertObject(rt::Id self, rt::Sel, rt::Id o, std::int64_t i)
{
    Obj held = checked(o);
    // One past the last element is allowed, so inserting at the count appends. Nil has been
    // refused by now, so it is reported before a bad index.
    checkIndex(self, i, itemsOf(self).size() + 1);
    itemsOf(self).insert(itemsOf(self).begin() + i, std::move(held));
}

// The removed element is released only after the array no longer holds it, so its dealloc may
// look at the array safely.
void removeObjectAtIndex(rt::Id self, rt::Sel, std::int64_t i)
{
    checkIndex(self, i, itemsOf(self).size());
    Obj removed = std::move(itemsOf(self)[size_t(i)]);
    itemsOf(self).erase(itemsOf(self).begin() + i);
}

void removeLastObject(rt::Id self, rt::Sel)
{
    // An empty array is left as it is; otherwise the shared path keeps the order of erasing first
    // and releasing after.
    if (!itemsOf(self).empty())
        removeObjectAtIndex(self, {}, std::int64_t(itemsOf(self).size()) - 1);
}

void removeObject(rt::Id self, rt::Sel, rt::Id o)
{
    // Collects what is taken out so that releases wait until the loop is over. The array may hold
    // the last reference to o itself, which later comparisons still need.
    std::vector<Obj> removed;
    auto &v = itemsOf(self);
    for (auto it = v.begin(); it != v.end();) {
        if (objectsEqual(*it, o)) {
            removed.push_back(std::move(*it));
            // erase returns the following position, so this branch does not advance. Every equal
            // element goes: removing a from a, b, a leaves b.
            it = v.erase(it);
        } else {
            ++it;
        }
    }
}

void removeAllObjects(rt::Id self, rt::Sel)
{
    std::vector<Obj> removed;
    // The array is already empty when the elements are released at the end of the function.
    removed.swap(itemsOf(self));
}

void replaceObject(rt::Id self, rt::Sel, std::int64_t i, rt::Id o)
{
    Obj held = checked(o);
    checkIndex(self, i, itemsOf(self).size());
    // The swap leaves the old element in held, so it is released on return, with the new one
    // already in place.
    std::swap(itemsOf(self)[size_t(i)], held);
}

void sortUsingSelector(rt::Id self, rt::Sel, rt::Sel selector)
{
    // Sorts the live list, so the selector's method must not change this array while it runs.
    sortBySelector(itemsOf(self), selector);
}

HK_METHODS(kMethods, rt::def<&count>("count"), rt::def<&objectAtIndex>("objectAtIndex:"),
           rt::def<&objectAtIndex>("objectAtIndexedSubscript:"), rt::def<&firstObject>("firstObject"),
           rt::def<&lastObject>("lastObject"), rt::def<&indexOfObject>("indexOfObject:"),
           rt::def<&indexOfObjectIdenticalTo>("indexOfObjectIdenticalTo:"),
           rt::def<&containsObject>("containsObject:"), rt::def<&isEqualToArray>("isEqualToArray:"),
           rt::def<&isEqualToArray>("isEqual:"), rt::def<&hash>("hash"),
           rt::def<&copyWithZone>("copyWithZone:"), rt::def<&mutableCopyWithZone>("mutableCopyWithZone:"),
           rt::def<&description>("description"), rt::def<&joined>("componentsJoinedByString:"),
           rt::def<&byAdding>("arrayByAddingObject:"), rt::def<&sortedArray>("sortedArrayUsingSelector:"), )
HK_METHODS(kClassMethods, rt::def<&arrayC>("array"), rt::def<&arrayWithObject>("arrayWithObject:"),
           rt::def<&arrayWithObjects>("arrayWithObjects:"), rt::def<&arrayWithArray>("arrayWithArray:"), )
HK_METHODS(kMutableMethods, rt::def<&addObject>("addObject:"),
           rt::def<&addObjectsFromArray>("addObjectsFromArray:"),
           rt::def<&insertObject>("insertObject:atIndex:"),
           rt::def<&removeObjectAtIndex>("removeObjectAtIndex:"),
           rt::def<&removeLastObject>("removeLastObject"), rt::def<&removeObject>("removeObject:"),
           rt::def<&removeAllObjects>("removeAllObjects"),
           rt::def<&replaceObject>("replaceObjectAtIndex:withObject:"),
           rt::def<&sortUsingSelector>("sortUsingSelector:"), )
HK_METHODS(kMutableClassMethods, rt::def<&arrayWithCapacity>("arrayWithCapacity:"))

} // namespace

void registerCollectionClassesArrays()
{
    // NSArray comes first because NSMutableArray names it as superclass. Binding the slot once is
    // enough, since it also finds the state of subclass instances.
    g_arrayClass = rt::ClassBuilder("NSArray", rt::rootClass())
                       .ivar<ArrayData>("_hkArray")
                       .methods(kMethods())
                       .classMethods(kClassMethods())
                       .registerClass();
    g_array.bind(g_arrayClass, "_hkArray");
    g_mutableArrayClass = rt::ClassBuilder("NSMutableArray", g_arrayClass)
                              .methods(kMutableMethods())
                              .classMethods(kMutableClassMethods())
                              .registerClass();
}

Obj array(const std::vector<Obj> &list)
{
    ensureRegistered();
    // Applies the same nil rule as the methods, so C++ callers cannot build an array with an empty
    // element.
    for (const Obj &o : list)
        checked(o);
    return make(g_arrayClass, list);
}

Obj mutableArray(const std::vector<Obj> &list)
{
    ensureRegistered();
    for (const Obj &o : list)
        checked(o);
    return make(g_mutableArrayClass, list);
}

// Returns a copy, so callers can loop over it while the array changes. Null or an object of
// another class gives an empty list, unlike itemsOf, which raises.
std::vector<Obj> items(rt::Id object)
{
    const ArrayData *a = g_array.find(object);
    return a ? a->items : std::vector<Obj>{};
}

} // namespace hk
