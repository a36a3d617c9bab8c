// The side table behind Weak: which slots point at which object, so freeing an object can clear
// them, and so a load and a concurrent final release agree under one lock.

#include "runtimestate.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace rt {

namespace {

struct WeakTable
{
    std::mutex mutex;
    std::unordered_map<Object *, std::vector<Object **>> slots;
};

WeakTable &table()
{
    static auto *t = new WeakTable;
    return *t;
}

void unregisterLocked(WeakTable &t, Object **slot)
{
    Object *old = *slot;
    if (!old)
        return;
    auto it = t.slots.find(old);
    if (it != t.slots.end()) {
        std::erase(it->second, slot);
        if (it->second.empty())
            t.slots.erase(it);
    }
    *slot = nullptr;
}

} // namespace

namespace detail {

void storeWeak(Object **slot, Object *target)
{
    WeakTable &t = table();
    std::lock_guard lock(t.mutex);
    unregisterLocked(t, slot);
    if (!target)
        return;
    // An object already deallocating can no longer be referenced weakly.
    if (ObjectAccess::refs(target).load(std::memory_order_acquire) & ObjectAccess::deallocatingBit)
        return;
    t.slots[target].push_back(slot);
    ObjectAccess::flags(target).fetch_or(ObjectAccess::hasWeakReferences, std::memory_order_release);
    *slot = target;
}

Object *loadWeak(Object *const *slot)
{
    WeakTable &t = table();
    std::lock_guard lock(t.mutex);
    Object *target = *slot;
    if (!target)
        return nullptr;
    // Retain only while the object is alive: a count of zero or the deallocating bit means it
    // is on its way out, even if dealloc code has retained it for a moment since.
    std::atomic<std::uint64_t> &refs = ObjectAccess::refs(target);
    std::uint64_t v = refs.load(std::memory_order_acquire);
    do {
        if ((v & ObjectAccess::deallocatingBit) || (v & ObjectAccess::countMask) == 0)
            return nullptr;
    } while (!refs.compare_exchange_weak(v, v + 1, std::memory_order_acq_rel));
    return target;
}

void clearWeakReferences(Object *object)
{
    WeakTable &t = table();
    std::lock_guard lock(t.mutex);
    if (auto it = t.slots.find(object); it != t.slots.end()) {
        for (Object **slot : it->second)
            *slot = nullptr;
        t.slots.erase(it);
    }
}

} // namespace detail

} // namespace rt
