/*
 * Holds the class side of the runtime: method lookup along the superclass chain, changes to
 * methods, and the per-class caches that spare repeated lookups. Methods and caches are changed
 * under state().mutex, while cache readers take no lock and rely on atomic publication. A change
 * to a method is therefore followed by refreshCachesLocked, which corrects the entries of that
 * class and its subclasses, and by a log record. A selector known to be missing is cached as
 * absentImp, distinct from a null result, which means not cached.
 */
#include "class.h"

#include "runtimestate.h"

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace rt {

namespace {

// Every class starts with this one-slot table, so a reader never meets a null cache.
struct EmptyCache
{
    // A mask of 0 means one slot. It stays empty, because fillCacheLocked grows the table before
    // the first insertion.
    detail::CacheTable head{0, 0};
    detail::CacheEntry entry;
};
EmptyCache g_emptyCache;

// The capacity must be a power of two, as capacity - 1 serves as the bit mask for slots. The
// entries lie directly behind the header in the same allocation.
detail::CacheTable *newCacheTable(std::uint32_t capacity)
{
    void *memory = ::operator new(sizeof(detail::CacheTable) + capacity * sizeof(detail::CacheEntry));
    auto *t = new (memory) detail::CacheTable{capacity - 1, 0};
    for (std::uint32_t i = 0; i < capacity; ++i)
        new (t->entries() + i) detail::CacheEntry;
    return t;
}

// Writes imp for s into t; the selector is published last so readers see a complete entry.
void insertEntry(detail::CacheTable *t, const detail::SelectorName *s, Imp imp)
{
    detail::CacheEntry *e = t->entries();
    // Probes linearly and wraps by the mask: with 8 slots, slot 7 is followed by slot 0. The loop
    // ends because fillCacheLocked keeps at least a quarter of the slots empty.
    for (std::uint32_t i = detail::cacheSlot(s) & t->mask;; i = (i + 1) & t->mask) {
        const detail::SelectorName *k = e[i].selector.load(std::memory_order_relaxed);
        if (k == s) {
            // The selector is already visible to readers, so only its implementation changes and
            // the count stays.
            e[i].imp.store(imp, std::memory_order_release);
            return;
        }
        if (!k) {
            e[i].imp.store(imp, std::memory_order_relaxed);
            e[i].selector.store(s, std::memory_order_release);
            ++t->occupied;
            return;
        }
    }
}

detail::CacheEntry *findEntry(detail::CacheTable *t, const detail::SelectorName *s)
{
    detail::CacheEntry *e = t->entries();
    // Must probe in the same order as insertEntry; the first empty slot proves the selector is
    // absent. On the shared empty table it stops at once.
    for (std::uint32_t i = detail::cacheSlot(s) & t->mask;; i = (i + 1) & t->mask) {
        const detail::SelectorName *k = e[i].selector.load(std::memory_order_relaxed);
        if (k == s)
            return &e[i];
        if (!k)
            return nullptr;
    }
}

} // namespace

Class::Class(Class *isa, std::string name, Class *superclass, bool isMetaclass)
    : Object(isa, Object::CountMask >> 1), // class objects are never freed
      m_name(std::move(name)), m_superclass(superclass), m_isMetaclass(isMetaclass),
      m_cache(&g_emptyCache.head)
{
    // Starts from the inherited size, so a subclass's own variables come after those of its
    // superclass.
    if (superclass)
        m_instanceSize = superclass->m_instanceSize;
    else
        m_instanceSize = sizeof(Object);
}

// A class counts as a subclass of itself, and a null argument gives false.
bool Class::isSubclassOf(const Class *other) const noexcept
{
    for (const Class *c = this; c; c = c->m_superclass)
        if (c == other)
            return true;
    return false;
}

// The nearest class wins, so an override hides the inherited method.
Method *Class::instanceMethod(Sel selector) const
{
    std::lock_guard lock(state().mutex);
    for (const Class *c = this; c; c = c->m_superclass)
        if (Method *m = ClassAccess::ownMethodLocked(c, selector))
            return m;
    return nullptr;
}

Method *Class::classMethod(Sel selector) const
{
    // Class methods are the instance methods of the metaclass; a metaclass therefore searches
    // itself.
    return m_isMetaclass ? instanceMethod(selector) : metaclass()->instanceMethod(selector);
}

bool Class::instancesRespondToSelector(Sel selector) const
{
    if (selector.isNull())
        return false;
    // A hit answers without the lock: absentImp means known to be missing, while null means the
    // selector must still be resolved.
    if (Imp cached = cachedImp(selector))
        return cached != &detail::absentImp;
    std::lock_guard lock(state().mutex);
    Imp imp = ClassAccess::resolveLocked(this, selector);
    // Remembered like a send's lookup, so optional methods probed on every draw stay cheap; a
    // class not initialised yet is not cached (its first send must still send +initialize).
    Class *cls = const_cast<Class *>(this);
    if (cls->nonMetaclass()->m_initState.load(std::memory_order_acquire) == InitState::Done)
        ClassAccess::fillCacheLocked(cls, selector, imp ? imp : &detail::absentImp);
    return imp != nullptr;
}

std::vector<Method *> Class::copyMethodList() const
{
    std::lock_guard lock(state().mutex);
    // The list is copied under the lock, but the Method pointers still refer to the class's own
    // methods.
    return m_methods;
}

Method *Class::ownMethod(Sel selector) const
{
    std::lock_guard lock(state().mutex);
    return ClassAccess::ownMethodLocked(this, selector);
}

// Only the class's own methods block the addition, so an inherited method can be overridden this
// way. A refused addition is logged as not succeeded; a null selector or implementation returns
// before anything is logged.
bool Class::addMethod(Sel selector, Imp imp, std::string_view types)
{
    if (selector.isNull() || !imp)
        return false;
    std::lock_guard lock(state().mutex);
    SwapRecord record = detail::swapRecord(SwapRecord::Kind::AddMethod, this, selector);
    if (ClassAccess::ownMethodLocked(this, selector)) {
        record.succeeded = false;
        detail::logLocked(std::move(record));
        return false;
    }
    ClassAccess::appendMethodLocked(this, selector, imp, types);
    // Cached entries may still hold the superclass's implementation or absentImp for this
    // selector.
    ClassAccess::refreshCachesLocked(this, selector);
    detail::logLocked(std::move(record));
    return true;
}

// Returns the class's own former implementation. The result is null when the method was only
// inherited or absent, in which case it is added here; types is used only then.
Imp Class::replaceMethod(Sel selector, Imp imp, std::string_view types)
{
    if (selector.isNull() || !imp)
        return nullptr;
    std::lock_guard lock(state().mutex);
    Imp previous = nullptr;
    if (Method *own = ClassAccess::ownMethodLocked(this, selector))
        previous = own->m_imp.exchange(imp, std::memory_order_acq_rel);
    else
        ClassAccess::appendMethodLocked(this, selector, imp, types);
    ClassAccess::refreshCachesLocked(this, selector);
    detail::logLocked(detail::swapRecord(SwapRecord::Kind::ReplaceMethod, this, selector));
    return previous;
}

// The search starts at the class itself, so its variable hides an inherited one of the same name.
Ivar *Class::ivar(std::string_view name) const
{
    // Instance variables are fixed once a class is registered, so no lock is needed.
    for (const Class *c = this; c; c = c->m_superclass)
        for (Ivar *v : c->m_ivars)
            if (v->name() == name)
                return v;
    return nullptr;
}

Imp Method::setImplementation(Imp imp)
{
    if (!imp)
        return nullptr;
    std::lock_guard lock(state().mutex);
    Imp previous = m_imp.exchange(imp, std::memory_order_acq_rel);
    // The owner may have subclasses that cached the inherited implementation, and they are
    // refreshed too.
    ClassAccess::refreshCachesLocked(m_owner, m_selector);
    detail::logLocked(detail::swapRecord(SwapRecord::Kind::SetImplementation, m_owner, m_selector));
    return previous;
}

// Swaps only the implementations; each method keeps its selector, types and owner. The two may
// belong to different classes.
void exchangeImplementations(Method *a, Method *b)
{
    if (!a || !b)
        return;
    std::lock_guard lock(state().mutex);
    Imp ia = a->implementation();
    Imp ib = b->implementation();
    a->m_imp.store(ib, std::memory_order_release);
    b->m_imp.store(ia, std::memory_order_release);
    // Refreshed after both stores, as resolving reads the methods' current implementations.
    ClassAccess::refreshCachesLocked(a->owner(), a->selector());
    ClassAccess::refreshCachesLocked(b->owner(), b->selector());
    SwapRecord record =
        detail::swapRecord(SwapRecord::Kind::ExchangeImplementations, a->owner(), a->selector());
    record.otherClassName = b->owner()->name();
    record.otherClassMethod = b->owner()->isMetaclass();
    record.otherSelector = b->selector().name();
    detail::logLocked(std::move(record));
}

bool Ivar::belongsTo(Id object) const noexcept
{
    // Accepts instances of subclasses too, since they contain the owner's variables.
    return object && object->isa()->isSubclassOf(m_owner);
}

// Like the other functions ending in Locked, this expects the caller to hold state().mutex. It
// looks in this class alone, not in its superclasses.
Method *ClassAccess::ownMethodLocked(const Class *c, Sel s)
{
    auto it = c->m_methodIndex.find(s.id());
    return it == c->m_methodIndex.end() ? nullptr : it->second;
}

Imp ClassAccess::resolveLocked(const Class *c, Sel s)
{
    for (; c; c = c->m_superclass)
        if (Method *m = ownMethodLocked(c, s))
            return m->implementation();
    return nullptr;
}

// Leaves the caches alone, so the caller must refresh them.
Method *ClassAccess::appendMethodLocked(Class *c, Sel s, Imp imp, std::string_view types)
{
    auto *m = new Method(c, s, imp, std::string(types));
    c->m_methods.push_back(m);
    c->m_methodIndex.emplace(s.id(), m); // an earlier method of the same selector stays first
    return m;
}

Method *ClassAccess::insertMethodLocked(Class *c, std::size_t position, Sel s, Imp imp,
                                        std::string_view types)
{
    auto *m = new Method(c, s, imp, std::string(types));
    // A position past the end is clamped and appends.
    c->m_methods.insert(c->m_methods.begin() + std::min(position, c->m_methods.size()), m);
    // Unlike appendMethodLocked, this overwrites the index, so the inserted method wins over an
    // earlier one of the same selector.
    c->m_methodIndex[s.id()] = m;
    return m;
}

void ClassAccess::fillCacheLocked(Class *c, Sel s, Imp imp)
{
    detail::CacheTable *t = c->m_cache.load(std::memory_order_relaxed);
    const std::uint32_t capacity = t->mask + 1;
    // Grows once the new entry would fill more than three quarters. With 8 slots the sixth entry
    // fits (24 > 24 is false) and the seventh grows the table to 16 (28 > 24). The shared one-slot
    // table always grows, to 8 (4 > 3).
    if ((t->occupied + 1) * 4 > capacity * 3) {
        const std::uint32_t grown = capacity < 8 ? 8 : capacity * 2;
        detail::CacheTable *bigger = newCacheTable(grown);
        const detail::CacheEntry *old = t->entries();
        for (std::uint32_t i = 0; i < capacity; ++i)
            if (const detail::SelectorName *k = old[i].selector.load(std::memory_order_relaxed))
                insertEntry(bigger, k, old[i].imp.load(std::memory_order_relaxed));
        // Published only after the old entries are copied, so a reader sees either the old table
        // or a complete new one.
        c->m_cache.store(bigger, std::memory_order_release);
        // A reader may still be probing the old table, so it is set aside instead of freed here.
        // The shared empty table is static and must not join that list.
        if (t != &g_emptyCache.head)
            state().retiredCaches.push_back(t);
        t = bigger;
    }
    insertEntry(t, s.id(), imp);
}

// Corrects existing entries only; a selector not cached yet is resolved on its next lookup. If a
// subclass cached absentImp and its superclass then gains the method, the subclass's entry becomes
// that method's implementation.
void ClassAccess::refreshCachesLocked(Class *c, Sel s)
{
    detail::CacheTable *t = c->m_cache.load(std::memory_order_relaxed);
    if (detail::CacheEntry *e = findEntry(t, s.id())) {
        Imp imp = resolveLocked(c, s);
        e->imp.store(imp ? imp : &detail::absentImp, std::memory_order_release);
    }
    // A subclass with its own override is visited as well, and simply resolves to that override
    // again.
    for (Class *sub : c->m_subclasses)
        refreshCachesLocked(sub, s);
}

Class *lookUpClass(std::string_view name)
{
    RuntimeState &s = state();
    std::lock_guard lock(s.mutex);
    auto it = s.classes.find(name);
    return it == s.classes.end() ? nullptr : it->second;
}

Class *rootClass()
{
    return state().root;
}

Class *classOf(Id object) noexcept
{
    return object ? object->isa() : nullptr;
}

std::string_view className(Id object) noexcept
{
    // The view points into the class's name, which lasts because class objects are never freed.
    return object ? object->isa()->name() : std::string_view("nil");
}

bool isKindOfClass(Id object, const Class *cls) noexcept
{
    return object && cls && object->isa()->isSubclassOf(cls);
}

// Demands the exact class, where isKindOfClass also accepts subclasses.
bool isMemberOfClass(Id object, const Class *cls) noexcept
{
    return object && cls && object->isa() == cls;
}

bool isClassObject(Id object) noexcept
{
    return object && object->isa()->isMetaclass();
}

// For a class object the isa is its metaclass, so this asks about class methods.
bool respondsToSelector(Id object, Sel selector)
{
    return object && object->isa()->instancesRespondToSelector(selector);
}

// Gives one letter for basic types and a name in braces for structures and all other types.
std::string typeEncodingOf(const std::type_info &type)
{
    if (type == typeid(bool))
        return "B";
    if (type == typeid(signed char) || type == typeid(char))
        return "c";
    if (type == typeid(unsigned char))
        return "C";
    if (type == typeid(short))
        return "s";
    if (type == typeid(unsigned short))
        return "S";
    if (type == typeid(int))
        return "i";
    if (type == typeid(unsigned int))
        return "I";
    // Both types are 64 bits wide on 64-bit Linux but have distinct type_info, so each is tested.
    if (type == typeid(long) || type == typeid(long long))
        return "q";
    if (type == typeid(unsigned long) || type == typeid(unsigned long long))
        return "Q";
    if (type == typeid(float))
        return "f";
    if (type == typeid(double))
        return "d";
    if (type == typeid(Ref<Object>) || type == typeid(Object *))
        return "@";
    if (type == typeid(Class *))
        return "#";
    if (type == typeid(Sel))
        return ":";
    if (type == typeid(Point))
        return "{Point}";
    if (type == typeid(Size))
        return "{Size}";
    if (type == typeid(Rect))
        return "{Rect}";
    if (type == typeid(Range))
        return "{Range}";
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void *)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    // If demangling fails, the mangled name still gives a usable encoding.
    return "{" + std::string(status == 0 && demangled ? demangled.get() : type.name()) + "}";
}

} // namespace rt
