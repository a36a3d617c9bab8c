/*
 * Keeps values attached to objects in one table outside the objects, indexed by object and then by
 * key address, under a single mutex. Setting a value also marks the object with a flag, and
 * removal takes out all its entries at once. Values are retained before they enter the table and
 * released only after the mutex is unlocked.
 */
#include "associations.h"

#include "runtimestate.h"

#include <mutex>
#include <unordered_map>
#include <vector>

namespace rt {

namespace {

struct Association
{
    // Owned by the table only when retained is true.
    Object *value = nullptr;
    bool retained = false;
};

struct AssociationTable
{
    std::mutex mutex;
    std::unordered_map<Object *, std::unordered_map<const void *, Association>> objects;
};

AssociationTable &table()
{
    // Never deleted, so objects freed during program exit can still reach the table.
    static auto *t = new AssociationTable;
    return *t;
}

} // namespace

void setAssociatedObject(Id object, const void *key, Id value, AssociationPolicy policy)
{
    if (!object || !key)
        return;
    const bool retained = policy != AssociationPolicy::Assign;
    // Retained before the old value is released, so setting the same value again cannot free it in
    // between.
    if (value && retained)
        retain(value);
    Association old;
    {
        AssociationTable &t = table();
        std::lock_guard lock(t.mutex);
        auto &entries = t.objects[object];
        if (auto it = entries.find(key); it != entries.end()) {
            old = it->second;
            entries.erase(it);
        }
        if (value) {
            entries[key] = Association{value, retained};
            ObjectAccess::flags(object).fetch_or(ObjectAccess::hasAssociations, std::memory_order_release);
        }
        // Indexing with the object may just have created an empty map, as when nil is set for an
        // unknown key.
        if (entries.empty())
            t.objects.erase(object);
    }
    // Released outside the lock: the old value's dealloc may touch associations itself.
    if (old.retained)
        release(old.value);
}

Ref<Object> associatedObject(Id object, const void *key)
{
    if (!object || !key)
        return {};
    AssociationTable &t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.objects.find(object);
    if (it == t.objects.end())
        return {};
    auto entry = it->second.find(key);
    // The Ref is made under the lock, before another thread can replace the entry and release the
    // value.
    return entry == it->second.end() ? Ref<Object>() : Ref<Object>(entry->second.value);
}

void removeAssociatedObjects(Id object)
{
    if (object)
        detail::removeAssociations(object);
}

namespace detail {
void removeAssociations(Object *object)
{
    std::unordered_map<const void *, Association> entries;
    {
        AssociationTable &t = table();
        std::lock_guard lock(t.mutex);
        if (auto it = t.objects.find(object); it != t.objects.end()) {
            // Moved out so that the releases below run unlocked; a dealloc that used associations
            // would otherwise block on this mutex.
            entries = std::move(it->second);
            t.objects.erase(it);
        }
    }
    for (auto &[key, a] : entries)
        if (a.retained)
            release(a.value);
}
} // namespace detail

} // namespace rt
