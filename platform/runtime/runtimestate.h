#pragma once

// Internal to the runtime library: the shared state and the access the implementation files need
// to the private parts of classes and objects.

#include "class.h"
#include "swaplog.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace rt {

struct MethodDefinition;

struct PendingMethod
{
    std::string selector;
    Imp imp;
    std::string types;
};

struct PendingCategory
{
    std::string categoryName;
    std::vector<PendingMethod> instanceMethods;
    std::vector<PendingMethod> classMethods;
};

// Lets the class table be searched with a string_view, without making a string per lookup.
struct NameHash
{
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const noexcept
    {
        return std::hash<std::string_view>()(name);
    }
};

struct RuntimeState
{
    // Guards class structure, method lists, cache writes, initialisation state and the swap log.
    // Never held while method implementations run.
    std::mutex mutex;
    std::condition_variable initialized;
    std::unordered_map<std::string, Class *, NameHash, std::equal_to<>> classes;
    Class *root = nullptr;
    Class *rootMeta = nullptr;
    // Cache tables replaced by larger ones: a reader on another thread may still be probing one,
    // and growth is geometric, so keeping them costs at most as much as the live tables.
    std::vector<detail::CacheTable *> retiredCaches;
    // Categories whose class is not registered yet, by class name.
    std::unordered_map<std::string, std::vector<PendingCategory>> pendingCategories;
    std::vector<SwapRecord> swapLog;
};

RuntimeState &state();

struct ObjectAccess
{
    static Object *construct(void *storage, Class *isa, std::uint64_t refs)
    {
        return new (storage) Object(isa, refs);
    }
    static void setIsa(Object *o, Class *isa) { o->m_isa = isa; }
    static std::atomic<std::uint64_t> &refs(Object *o) { return o->m_refs; }
    static std::atomic<std::uint32_t> &flags(Object *o) { return o->m_flags; }
    static constexpr std::uint64_t deallocatingBit = Object::DeallocatingBit;
    static constexpr std::uint64_t countMask = Object::CountMask;
    static constexpr std::uint32_t hasAssociations = Object::HasAssociations;
    static constexpr std::uint32_t hasWeakReferences = Object::HasWeakReferences;
};

struct ClassAccess
{
    using InitState = Class::InitState;

    static Class *make(Class *isa, std::string name, Class *superclass, bool isMetaclass)
    {
        return new Class(isa, std::move(name), superclass, isMetaclass);
    }
    static void setIsa(Class *c, Class *isa) { ObjectAccess::setIsa(c, isa); }
    static void setSuperclass(Class *c, Class *superclass) { c->m_superclass = superclass; }
    static void setNonMetaclass(Class *meta, Class *cls) { meta->m_nonMetaclass = cls; }
    static std::atomic<InitState> &initState(Class *c) { return c->m_initState; }
    static std::thread::id &initializer(Class *c) { return c->m_initializer; }
    static std::vector<Ivar *> &ivars(Class *c) { return c->m_ivars; }
    static std::vector<Class *> &subclasses(Class *c) { return c->m_subclasses; }
    static void setLayout(Class *c, std::size_t size, std::size_t alignment)
    {
        c->m_instanceSize = size;
        c->m_instanceAlignment = alignment;
    }
    static std::size_t alignment(const Class *c) { return c->m_instanceAlignment; }
    static const IvarType &ivarType(const Ivar *v) { return *v->m_type; }
    static Ivar *makeIvar(Class *owner, std::string name, const IvarType &type, std::ptrdiff_t offset)
    {
        return new Ivar(owner, std::move(name), type, offset);
    }

    // All below need the runtime lock.
    static Method *ownMethodLocked(const Class *c, Sel s);
    static Imp resolveLocked(const Class *c, Sel s);
    static Method *appendMethodLocked(Class *c, Sel s, Imp imp, std::string_view types);
    // Inserts at position (0 = first in lookup order) and makes it the one found for s.
    static Method *insertMethodLocked(Class *c, std::size_t position, Sel s, Imp imp, std::string_view types);
    static void fillCacheLocked(Class *c, Sel s, Imp imp);
    // Re-resolves cached entries for s in c and every class below it, after a method changed.
    static void refreshCachesLocked(Class *c, Sel s);
};

namespace detail {
// Installed in caches for selectors a class does not answer: sending one raises.
Value absentImp(Id self, Sel cmd, Args args);
void installRootMethods(Class *root, Class *rootMeta);
void ensureInitialized(Class *cls);
void destroyInstance(Object *object);
void removeAssociations(Object *object);
void clearWeakReferences(Object *object);
void logLocked(SwapRecord record);
SwapRecord swapRecord(SwapRecord::Kind kind, const Class *cls, Sel selector);
} // namespace detail

} // namespace rt
