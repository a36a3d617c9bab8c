#pragma once

#include "runtimeexport.h"

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace rt {

class Class;
class Object;
using Id = Object *;

namespace detail {
RT_EXPORT void beginDealloc(Object *object);
RT_EXPORT Object *loadWeak(Object *const *slot);
RT_EXPORT void storeWeak(Object **slot, Object *target);
} // namespace detail

// The header every object starts with. Its first word is the object's class (for a class object,
// its metaclass); code that inspects live objects may rely on that. Instance variables follow the
// header. Objects are made only by the runtime (createInstance, or +alloc / +new).
class RT_EXPORT Object
{
public:
    Object(const Object &) = delete;
    Object &operator=(const Object &) = delete;

    Class *isa() const noexcept { return m_isa; }

private:
    friend class Class;
    friend struct ObjectAccess;
    friend void retain(Id) noexcept;
    friend void release(Id) noexcept;
    friend bool isUniquelyReferenced(Id) noexcept;
    friend Object *detail::loadWeak(Object *const *);
    friend void detail::beginDealloc(Object *);

    static constexpr std::uint64_t DeallocatingBit = std::uint64_t(1) << 63;
    static constexpr std::uint64_t CountMask = DeallocatingBit - 1;
    enum Flag : std::uint32_t { HasAssociations = 1, HasWeakReferences = 2 };

    explicit Object(Class *isa, std::uint64_t refs) noexcept : m_isa(isa), m_refs(refs) {}
    ~Object() = default;

    Class *m_isa;
    // Strong count in the low bits; the top bit is set once the count reached zero, so weak loads
    // and late retains inside dealloc can never bring the object back.
    std::atomic<std::uint64_t> m_refs;
    std::atomic<std::uint32_t> m_flags{0};
};

inline void retain(Id object) noexcept
{
    if (object)
        object->m_refs.fetch_add(1, std::memory_order_relaxed);
}

// Dropping the last strong reference sends -dealloc through the runtime (so it can be replaced).
inline void release(Id object) noexcept
{
    if (object && object->m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        detail::beginDealloc(object);
}

// Whether the caller's strong reference is the only one: an object kept for reuse may then be
// changed without anyone else seeing it. False for null.
inline bool isUniquelyReferenced(Id object) noexcept
{
    return object && (object->m_refs.load(std::memory_order_acquire) & Object::CountMask) == 1;
}

// A strong, intrusive reference. Constructing from a raw pointer retains; adopt() takes over a
// reference the caller already owns (what createInstance and +alloc hand out).
template<class T = Object> class Ref final
{
    static_assert(std::is_base_of_v<Object, T>);

public:
    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}
    Ref(T *object) noexcept : m_ptr(object) { retain(m_ptr); }
    Ref(const Ref &other) noexcept : m_ptr(other.m_ptr) { retain(m_ptr); }
    Ref(Ref &&other) noexcept : m_ptr(std::exchange(other.m_ptr, nullptr)) {}
    template<class U, class = std::enable_if_t<std::is_convertible_v<U *, T *>>>
    Ref(const Ref<U> &other) noexcept : m_ptr(other.get())
    {
        retain(m_ptr);
    }
    template<class U, class = std::enable_if_t<std::is_convertible_v<U *, T *>>>
    Ref(Ref<U> &&other) noexcept : m_ptr(other.detach())
    {}
    ~Ref() { release(m_ptr); }

    Ref &operator=(Ref other) noexcept
    {
        std::swap(m_ptr, other.m_ptr);
        return *this;
    }

    static Ref adopt(T *object) noexcept
    {
        Ref r;
        r.m_ptr = object;
        return r;
    }
    // Hands the reference to the caller, who must release it.
    [[nodiscard]] T *detach() noexcept { return std::exchange(m_ptr, nullptr); }
    void reset() noexcept { Ref().swap(*this); }
    void swap(Ref &other) noexcept { std::swap(m_ptr, other.m_ptr); }

    T *get() const noexcept { return m_ptr; }
    T *operator->() const noexcept { return m_ptr; }
    T &operator*() const noexcept { return *m_ptr; }
    explicit operator bool() const noexcept { return m_ptr != nullptr; }
    operator T *() const noexcept { return m_ptr; }

private:
    T *m_ptr = nullptr;
};

// A zeroing weak reference: lock() answers null once the object has begun deallocating, and the
// reference is cleared when it is freed. Safe to lock from any thread while the object dies on
// another; one Weak itself is not meant to be assigned from two threads at once.
template<class T = Object> class Weak final
{
    static_assert(std::is_base_of_v<Object, T>);

public:
    Weak() noexcept = default;
    Weak(T *object) { detail::storeWeak(&m_slot, object); }
    Weak(const Weak &other) { detail::storeWeak(&m_slot, other.lock().get()); }
    Weak &operator=(const Weak &other)
    {
        if (this != &other)
            detail::storeWeak(&m_slot, other.lock().get());
        return *this;
    }
    Weak &operator=(T *object)
    {
        detail::storeWeak(&m_slot, object);
        return *this;
    }
    ~Weak() { detail::storeWeak(&m_slot, nullptr); }

    Ref<T> lock() const { return Ref<T>::adopt(static_cast<T *>(detail::loadWeak(&m_slot))); }
    void reset() { detail::storeWeak(&m_slot, nullptr); }

private:
    Object *m_slot = nullptr;
};

} // namespace rt
