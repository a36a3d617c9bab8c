#pragma once

#include "object.h"
#include "runtimeexport.h"
#include "selector.h"
#include "value.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace rt {

class Class;

// One method of one class: a selector, its implementation and its type-encoding text. Methods
// are never freed, so a Method pointer stays valid for the life of the process.
class RT_EXPORT Method final
{
public:
    Method(const Method &) = delete;
    Method &operator=(const Method &) = delete;

    Sel selector() const noexcept { return m_selector; }
    Imp implementation() const noexcept { return m_imp.load(std::memory_order_acquire); }
    const std::string &typeEncoding() const noexcept { return m_types; }
    // The class (or metaclass) whose own method list holds this method.
    Class *owner() const noexcept { return m_owner; }

    // Installs imp, answers the previous implementation.
    Imp setImplementation(Imp imp);

private:
    friend class Class;
    friend struct ClassAccess;
    friend void exchangeImplementations(Method *a, Method *b);
    Method(Class *owner, Sel selector, Imp imp, std::string types)
        : m_owner(owner), m_selector(selector), m_imp(imp), m_types(std::move(types))
    {}

    Class *m_owner;
    Sel m_selector;
    std::atomic<Imp> m_imp;
    std::string m_types;
};

// Swaps the implementations of two methods (their type encodings stay).
RT_EXPORT void exchangeImplementations(Method *a, Method *b);

// How an instance variable's storage is made, destroyed and type-checked.
struct IvarType
{
    const std::type_info *type;
    const char *encoding;
    std::size_t size;
    std::size_t alignment;
    void (*construct)(void *storage);
    void (*destroy)(void *storage);

    bool is(const std::type_info &other) const noexcept { return *type == other; }
};

RT_EXPORT std::string typeEncodingOf(const std::type_info &type);

template<class T> const IvarType &ivarType()
{
    static_assert(std::is_default_constructible_v<T>, "instance variables start value-initialised");
    static const std::string encoding = typeEncodingOf(typeid(T));
    static const IvarType t{&typeid(T),
                            encoding.c_str(),
                            sizeof(T),
                            alignof(T),
                            [](void *p) { new (p) T(); },
                            [](void *p) {
                                static_cast<T *>(p)->~T();
                            }};
    return t;
}

// A named instance variable at a fixed offset in every instance of its class and subclasses.
class RT_EXPORT Ivar final
{
public:
    Ivar(const Ivar &) = delete;
    Ivar &operator=(const Ivar &) = delete;

    const std::string &name() const noexcept { return m_name; }
    const char *typeEncoding() const noexcept { return m_type->encoding; }
    std::ptrdiff_t offset() const noexcept { return m_offset; }
    Class *owner() const noexcept { return m_owner; }
    template<class T> bool holds() const noexcept { return m_type->is(typeid(T)); }

    // The storage in object, or null when the type differs or object is not an instance of the
    // class that declares this variable (or of a subclass).
    template<class T> T *pointer(Id object) const noexcept
    {
        if (!holds<T>() || !belongsTo(object))
            return nullptr;
        return std::launder(reinterpret_cast<T *>(reinterpret_cast<std::byte *>(object) + m_offset));
    }

private:
    friend class Class;
    friend struct ClassAccess;
    Ivar(Class *owner, std::string name, const IvarType &type, std::ptrdiff_t offset)
        : m_owner(owner), m_name(std::move(name)), m_type(&type), m_offset(offset)
    {}
    bool belongsTo(Id object) const noexcept;

    Class *m_owner;
    std::string m_name;
    const IvarType *m_type;
    std::ptrdiff_t m_offset;
};

namespace detail {
// The per-class method cache read without locks by every send. Entries are written once per
// table (the implementation may later be refreshed in place when methods change), so a reader
// never pairs one selector with another's implementation.
struct CacheEntry
{
    std::atomic<const SelectorName *> selector{nullptr};
    std::atomic<Imp> imp{nullptr};
};
struct CacheTable
{
    std::uint32_t mask;     // capacity - 1
    std::uint32_t occupied; // written under the runtime lock
    CacheEntry *entries() noexcept { return reinterpret_cast<CacheEntry *>(this + 1); }
    const CacheEntry *entries() const noexcept { return reinterpret_cast<const CacheEntry *>(this + 1); }
};
inline std::uint32_t cacheSlot(const SelectorName *s) noexcept
{
    const auto bits = reinterpret_cast<std::uintptr_t>(s);
    return static_cast<std::uint32_t>((bits >> 4) ^ (bits >> 12));
}
} // namespace detail

// A class or a metaclass. A class object is itself an object: its first word is its metaclass,
// whose own methods are the class methods. Every metaclass's class is the root metaclass, and
// the root metaclass inherits from the root class, so class objects answer the root class's
// instance methods (respondsToSelector:, isKindOfClass:, ...) as they do on the platform.
class RT_EXPORT Class final : public Object
{
public:
    std::string_view name() const noexcept { return m_name; }
    Class *superclass() const noexcept { return m_superclass; }
    // For a class its metaclass; for a metaclass, the root metaclass.
    Class *metaclass() const noexcept { return isa(); }
    bool isMetaclass() const noexcept { return m_isMetaclass; }
    // For a metaclass the class it describes; for a class, itself.
    Class *nonMetaclass() noexcept { return m_isMetaclass ? m_nonMetaclass : this; }
    // Whether this class is other or inherits from it.
    bool isSubclassOf(const Class *other) const noexcept;

    // Lookups of methods this class defines or inherits. They do not send +initialize.
    Method *instanceMethod(Sel selector) const;
    Method *classMethod(Sel selector) const;
    bool instancesRespondToSelector(Sel selector) const;
    // The methods this class defines itself, in lookup order (category methods first).
    std::vector<Method *> copyMethodList() const;
    // The method this class defines itself for selector, or null.
    Method *ownMethod(Sel selector) const;

    // Adds a method to this class itself. Fails when this class already defines the selector;
    // succeeds (overriding) when it only inherits it.
    bool addMethod(Sel selector, Imp imp, std::string_view types);
    // Replaces this class's own method's implementation (the type text is then ignored), or adds
    // the method when the class has none of its own. Answers the replaced implementation or null.
    Imp replaceMethod(Sel selector, Imp imp, std::string_view types);

    // The instance variable of this name, declared here or by a superclass.
    Ivar *ivar(std::string_view name) const;
    std::size_t instanceSize() const noexcept { return m_instanceSize; }

    // The implementation a send of selector to an instance would run, from the cache only:
    // null means "ask the runtime" (not cached yet, or the class is not initialised).
    Imp cachedImp(Sel selector) const noexcept
    {
        const detail::CacheTable *t = m_cache.load(std::memory_order_acquire);
        const detail::CacheEntry *e = t->entries();
        const detail::SelectorName *key = selector.id();
        for (std::uint32_t i = detail::cacheSlot(key) & t->mask;; i = (i + 1) & t->mask) {
            const detail::SelectorName *k = e[i].selector.load(std::memory_order_acquire);
            if (!k) // tested first, so a null selector never matches an empty (or filling) slot
                return nullptr;
            if (k == key)
                return e[i].imp.load(std::memory_order_acquire);
        }
    }

private:
    friend struct ClassAccess;
    Class(Class *isa, std::string name, Class *superclass, bool isMetaclass);

    enum class InitState : std::uint8_t { NotStarted, Running, Done };

    std::string m_name;
    Class *m_superclass;
    Class *m_nonMetaclass = nullptr;
    bool m_isMetaclass;
    std::atomic<detail::CacheTable *> m_cache;
    std::atomic<InitState> m_initState{InitState::NotStarted};
    std::thread::id m_initializer;
    std::size_t m_instanceSize = 0;
    std::size_t m_instanceAlignment = alignof(std::max_align_t);
    // The rest is guarded by the runtime lock.
    std::vector<Method *> m_methods;
    std::unordered_map<const detail::SelectorName *, Method *> m_methodIndex;
    std::vector<Ivar *> m_ivars;
    std::vector<Class *> m_subclasses;
};

// Registered classes by name; null when there is none. Names may contain "." ("MAGUI.MADynamicScaleNode").
RT_EXPORT Class *lookUpClass(std::string_view name);
// The runtime's root class, "NSObject".
RT_EXPORT Class *rootClass();

RT_EXPORT Class *classOf(Id object) noexcept;             // null for nil
RT_EXPORT std::string_view className(Id object) noexcept; // "nil" for nil
RT_EXPORT bool isKindOfClass(Id object, const Class *cls) noexcept;
RT_EXPORT bool isMemberOfClass(Id object, const Class *cls) noexcept;
RT_EXPORT bool respondsToSelector(Id object, Sel selector);
// Whether object is a class object (its class is a metaclass).
RT_EXPORT bool isClassObject(Id object) noexcept;

// A new instance with every instance variable value-initialised and one strong reference,
// which the returned Ref owns. Sends +initialize to the class first if it has not had it.
RT_EXPORT Ref<Object> createInstance(Class *cls);

// Reads and writes of instance variables by name, checked against the declared type: nothing
// (or false) when the object has no such variable or it holds another type.
template<class T> std::optional<T> readIvar(Id object, std::string_view name)
{
    if (!object)
        return std::nullopt;
    if (const Ivar *v = object->isa()->ivar(name))
        if (const T *p = v->pointer<T>(object))
            return *p;
    return std::nullopt;
}

template<class T> bool writeIvar(Id object, std::string_view name, T value)
{
    if (!object)
        return false;
    if (const Ivar *v = object->isa()->ivar(name))
        if (T *p = v->pointer<T>(object)) {
            *p = std::move(value);
            return true;
        }
    return false;
}

} // namespace rt
