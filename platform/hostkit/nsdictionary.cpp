// NSDictionary and NSMutableDictionary (entries kept in insertion order, found through the keys'
// hash and isEqual:), and conversion between property-list values and objects.

#include "foundation/plistio.h"
#include "internal.h"

#include <unordered_map>

namespace hk {

// Keeps each dictionary as a vector of key and value pairs in insertion order, with a multimap
// from key hash to position beside it for lookup. Method functions get from an object to that
// storage through g_dict, which works only once registerCollectionClasses has bound it, so the C++
// entry points call ensureRegistered first. The mutable class adds writing methods and inherits
// storage and reading from the immutable one. Lookup rests on objectHash and objectsEqual, which
// may call back into the hash and equality functions here when a key is itself a dictionary.
// fromPlist and toPlist walk nested values recursively in either direction.
void registerCollectionClassesArrays();

namespace {

// Invariant: index holds one item per entry, mapping the hash of its key to its position in
// entries. Keys are unique under objectsEqual, because set looks a key up before it appends.
struct DictData
{
    std::vector<std::pair<Obj, Obj>> entries;
    // A multimap, since different keys may share a hash; find tells them apart with objectsEqual.
    std::unordered_multimap<qint64, size_t> index;

    // Gives the position in entries, or -1 when the key is absent. A position stays valid only
    // until the next remove, which shifts later entries down.
    long find(rt::Id key) const
    {
        const auto [from, to] = index.equal_range(objectHash(key));
        for (auto it = from; it != to; ++it)
            if (objectsEqual(entries[it->second].first, key))
                return long(it->second);
        return -1;
    }
    // An existing key keeps its place and its first key object, and just the value changes:
    // setting a=1, b=2, a=3 leaves a=3, b=2 in that order.
    void set(Obj key, Obj value)
    {
        const long at = find(key);
        if (at >= 0) {
            std::swap(entries[size_t(at)].second, value); // the old value goes when this returns
            return;
        }
        // The position is read before the append, so it equals the slot the new entry is about to
        // take.
        index.emplace(objectHash(key), entries.size());
        entries.emplace_back(std::move(key), std::move(value));
    }
    void remove(rt::Id key)
    {
        const long at = find(key);
        if (at < 0)
            return;
        // Holding the pair until the function returns delays its release until entries and index
        // agree again, and keeps the key alive if the caller passed the stored one.
        const std::pair<Obj, Obj> removed = std::move(entries[size_t(at)]);
        entries.erase(entries.begin() + at);
        // Erasing shifts every later entry down by one, so stored positions go stale: after
        // removing position 1 of three, the entry at 2 sits at 1. The whole index is rebuilt,
        // which makes a removal linear in the number of entries.
        index.clear();
        for (size_t i = 0; i < entries.size(); ++i)
            index.emplace(objectHash(entries[i].first), i);
    }
};

IvarSlot<DictData> g_dict;
rt::Class *g_dictClass = nullptr;
rt::Class *g_mutableDictClass = nullptr;

// Goes through set instead of copying the vector, so the index is filled and repeated keys
// collapse to one entry with the last value. Nil keys and values must be ruled out by the caller.
Obj make(rt::Class *cls, const std::vector<std::pair<Obj, Obj>> &entries)
{
    Obj d = rt::createInstance(cls);
    for (const auto &[k, v] : entries)
        g_dict(d).set(k, v);
    return d;
}

// The key is tested first because the message for a missing value describes the key.
void requireKeyAndValue(rt::Id key, rt::Id value)
{
    if (!key)
        rt::raise(rt::InvalidArgumentException, "key cannot be nil");
    if (!value)
        rt::raise(rt::InvalidArgumentException,
                  "object cannot be nil (key: " + describe(key).toStdString() + ")");
}

Obj dictionaryC(rt::Class *self, rt::Sel)
{
    return make(self, {});
}
Obj withObjectForKey(rt::Class *self, rt::Sel, rt::Id value, rt::Id key)
{
    requireKeyAndValue(key, value);
    return make(self, {{Obj(key), Obj(value)}});
}
// The list runs value first, then key, the reverse of the stored pair. For v1, k1, v2, k2, nil the
// loop takes i = 0 and 2 and stops at 4, as 4 + 1 is not below 5.
Obj withObjectsAndKeys(rt::Class *self, rt::Sel, rt::Args rest)
{
    std::vector<std::pair<Obj, Obj>> entries;
    for (size_t i = 0; i + 1 < rest.size(); i += 2) {
        if (rest[i].isNil())
            break; // the list ends at the first nil
        // Reached only with a value present, so a nil key here raises instead of ending the list.
        requireKeyAndValue(rest[i + 1].toObject(), rest[i].toObject());
        entries.emplace_back(Obj(rest[i + 1].toObject()), Obj(rest[i].toObject()));
    }
    return make(self, entries);
}
// Something that is not a dictionary, nil included, gives an empty result.
Obj withDictionary(rt::Class *self, rt::Sel, rt::Id other)
{
    const DictData *o = g_dict.find(other);
    return make(self, o ? o->entries : std::vector<std::pair<Obj, Obj>>{});
}
// Returns nil when the file yields no dictionary. For the mutable class only the outermost
// dictionary becomes mutable: the tree is built immutable and mutableCopy copies one level.
rt::Value withContentsOfFile(rt::Class *self, rt::Sel, rt::Id path)
{
    const auto dict = plist::readDictionaryFile(qstr(path));
    if (!dict)
        return {};
    const bool mutableResult = self->isSubclassOf(g_mutableDictClass);
    Obj d = fromPlist(PlistValue(*dict), false);
    return mutableResult ? rt::send(d, "mutableCopy"_sel) : rt::Value(d);
}
rt::Value withContentsOfURL(rt::Class *self, rt::Sel cmd, rt::Id url)
{
    return withContentsOfFile(self, cmd, rt::send<Obj>(url, "path"_sel));
}
Obj withCapacity(rt::Class *self, rt::Sel, std::int64_t)
{
    return make(self, {});
}

std::int64_t count(rt::Id self, rt::Sel)
{
    return std::int64_t(g_dict(self).entries.size());
}

// Serves objectForKey:, keyed subscripts and valueForKey: alike. A nil key is answered with nil
// and does not raise, unlike in the setters.
rt::Id objectForKeyM(rt::Id self, rt::Sel, rt::Id key)
{
    const DictData &d = g_dict(self);
    const long at = key ? d.find(key) : -1;
    return at < 0 ? nullptr : d.entries[size_t(at)].second.get();
}

Obj allKeys(rt::Id self, rt::Sel)
{
    std::vector<Obj> v;
    for (const auto &e : g_dict(self).entries)
        v.push_back(e.first);
    return array(v);
}

Obj allValues(rt::Id self, rt::Sel)
{
    std::vector<Obj> v;
    for (const auto &e : g_dict(self).entries)
        v.push_back(e.second);
    return array(v);
}

// Order does not matter. Checking one direction is enough: the counts match and keys are unique,
// so if each key here is found in the other, the other has no extra one.
bool isEqualToDictionary(rt::Id self, rt::Sel, rt::Id other)
{
    const DictData *o = g_dict.find(other);
    if (!o)
        return false;
    const DictData &d = g_dict(self);
    if (d.entries.size() != o->entries.size())
        return false;
    for (const auto &[k, v] : d.entries) {
        const long at = o->find(k);
        if (at < 0 || !objectsEqual(v, o->entries[size_t(at)].second))
            return false;
    }
    return true;
}

// Equal dictionaries have equal counts, so they hash alike whatever their order. Different
// dictionaries of one size collide and are separated by isEqual:.
std::int64_t hash(rt::Id self, rt::Sel)
{
    return count(self, {});
}

// Only an object of exactly the immutable class is returned as itself. Others, such as a mutable
// one, give an immutable snapshot that shares the key and value objects.
rt::Value copyWithZone(rt::Id self, rt::Sel, rt::Id)
{
    if (rt::classOf(self) == g_dictClass)
        return rt::Value(self);
    return make(g_dictClass, g_dict(self).entries);
}
Obj mutableCopyWithZone(rt::Id self, rt::Sel, rt::Id)
{
    return make(g_mutableDictClass, g_dict(self).entries);
}

Obj description(rt::Id self, rt::Sel)
{
    QString text = QStringLiteral("{");
    // The two-argument form of arg fills both places in one pass, so a percent sequence inside a
    // key's text is not taken for a placeholder.
    for (const auto &[k, v] : g_dict(self).entries)
        text += QStringLiteral("\n    %1 = %2;").arg(describe(k), describe(v));
    return str(text + QStringLiteral("\n}"));
}

bool writeToFile(rt::Id self, rt::Sel, rt::Id path, bool)
{
    return plist::writeFile(qstr(path), toPlist(self)).hasValue(); // always atomic: the foundation writer is
}

void setObjectForKey(rt::Id self, rt::Sel, rt::Id value, rt::Id key)
{
    requireKeyAndValue(key, value);
    // Keys are copied, so a mutable key changed later cannot corrupt the table.
    g_dict(self).set(rt::send<Obj>(key, "copy"_sel), Obj(value));
}

// A nil value means removal here, whereas setObject:forKey: raises for it.
void setValueForKey(rt::Id self, rt::Sel, rt::Id value, rt::Id key)
{
    if (!value)
        g_dict(self).remove(key);
    else
        setObjectForKey(self, {}, value, key);
}

void removeObjectForKey(rt::Id self, rt::Sel, rt::Id key)
{
    if (key)
        g_dict(self).remove(key);
}

void removeAll(rt::Id self, rt::Sel)
{
    // The table is already empty when old releases its objects at the end of the function.
    DictData old;
    std::swap(old, g_dict(self));
}

void addEntries(rt::Id self, rt::Sel, rt::Id other)
{
    if (const DictData *o = g_dict.find(other)) {
        // Works on a copy, so the loop does not walk a vector that set is writing to when other is
        // the receiver itself.
        const auto entries = o->entries;
        for (const auto &[k, v] : entries)
            g_dict(self).set(k, v);
    }
}

HK_METHODS(kMethods, rt::def<&count>("count"), rt::def<&objectForKeyM>("objectForKey:"),
           rt::def<&objectForKeyM>("objectForKeyedSubscript:"), rt::def<&objectForKeyM>("valueForKey:"),
           rt::def<&allKeys>("allKeys"), rt::def<&allValues>("allValues"),
           rt::def<&isEqualToDictionary>("isEqualToDictionary:"), rt::def<&isEqualToDictionary>("isEqual:"),
           rt::def<&hash>("hash"), rt::def<&copyWithZone>("copyWithZone:"),
           rt::def<&mutableCopyWithZone>("mutableCopyWithZone:"), rt::def<&description>("description"),
           rt::def<&writeToFile>("writeToFile:atomically:"), )
HK_METHODS(kClassMethods, rt::def<&dictionaryC>("dictionary"),
           rt::def<&withObjectForKey>("dictionaryWithObject:forKey:"),
           rt::def<&withObjectsAndKeys>("dictionaryWithObjectsAndKeys:"),
           rt::def<&withDictionary>("dictionaryWithDictionary:"),
           rt::def<&withContentsOfFile>("dictionaryWithContentsOfFile:"),
           rt::def<&withContentsOfURL>("dictionaryWithContentsOfURL:"), )
HK_METHODS(kMutableMethods, rt::def<&setObjectForKey>("setObject:forKey:"),
           rt::def<&setObjectForKey>("setObject:forKeyedSubscript:"),
           rt::def<&setValueForKey>("setValue:forKey:"), rt::def<&removeObjectForKey>("removeObjectForKey:"),
           rt::def<&removeAll>("removeAllObjects"), rt::def<&addEntries>("addEntriesFromDictionary:"), )
HK_METHODS(kMutableClassMethods, rt::def<&withCapacity>("dictionaryWithCapacity:"))

} // namespace

// The base class is registered before its slot is bound and before the subclass is built on it.
// The mutable class declares no storage, so the single binding serves both.
void registerCollectionClasses()
{
    registerCollectionClassesArrays();
    g_dictClass = rt::ClassBuilder("NSDictionary", rt::rootClass())
                      .ivar<DictData>("_hkDictionary")
                      .methods(kMethods())
                      .classMethods(kClassMethods())
                      .registerClass();
    g_dict.bind(g_dictClass, "_hkDictionary");
    g_mutableDictClass = rt::ClassBuilder("NSMutableDictionary", g_dictClass)
                             .methods(kMutableMethods())
                             .classMethods(kMutableClassMethods())
                             .registerClass();
}

// Checks every pair before creating anything, so a nil raises with no object half filled.
Obj dictionary(const std::vector<std::pair<Obj, Obj>> &entries)
{
    ensureRegistered();
    for (const auto &[k, v] : entries)
        requireKeyAndValue(k, v);
    return make(g_dictClass, entries);
}

Obj mutableDictionary(const std::vector<std::pair<Obj, Obj>> &entries)
{
    ensureRegistered();
    for (const auto &[k, v] : entries)
        requireKeyAndValue(k, v);
    return make(g_mutableDictClass, entries);
}

// Accepts nil and objects of other kinds, returning an empty Obj, so callers need not check first.
Obj objectForKey(rt::Id dict, const QString &key)
{
    if (!g_dict.find(dict))
        return {};
    return Obj(objectForKeyM(dict, {}, str(key)));
}

// The flag is passed down, so it makes nested arrays, dictionaries and data mutable too; strings
// stay as they are. Values without an object form come back empty and their container skips them:
// an array of 1, a date and 2 becomes 1, 2.
Obj fromPlist(const PlistValue &value, bool mutableContainers)
{
    switch (value.type()) {
    case PlistValue::Type::Boolean:
        return number(value.toBool());
    case PlistValue::Type::Integer:
        return number(value.toInteger());
    case PlistValue::Type::Real:
        return number(value.toDouble());
    case PlistValue::Type::String:
        return str(value.toString());
    case PlistValue::Type::Data:
        return mutableContainers ? mutableData(value.toData()) : data(value.toData());
    case PlistValue::Type::Array: {
        std::vector<Obj> list;
        for (const PlistValue &v : value.toArray())
            if (Obj o = fromPlist(v, mutableContainers))
                list.push_back(o);
        return mutableContainers ? mutableArray(list) : array(list);
    }
    case PlistValue::Type::Dictionary: {
        std::vector<std::pair<Obj, Obj>> entries;
        for (const auto &[k, v] : value.toDict())
            if (Obj o = fromPlist(v, mutableContainers))
                entries.emplace_back(str(k), o);
        return mutableContainers ? mutableDictionary(entries) : dictionary(entries);
    }
    case PlistValue::Type::Date: // no date class in the host process: dates are left out
    case PlistValue::Type::Null:
        return {};
    }
    return {};
}

// Goes by kind, and gives an empty value for nil or an unsupported object. Containers still pass
// such a value on to append or insert, where fromPlist would skip it.
PlistValue toPlist(rt::Id object)
{
    if (!object)
        return {};
    if (isString(object))
        return qstr(object);
    if (const NumberData *n = numberData(object)) {
        // The stored kind decides the type, so a true value is written as a boolean and not as the
        // integer 1.
        switch (n->kind) {
        case NumberData::Kind::Bool:
            return n->i != 0;
        case NumberData::Kind::Integer:
            return n->i;
        case NumberData::Kind::Real:
            return n->d;
        }
    }
    if (const DictData *d = g_dict.find(object)) {
        PlistDict dict;
        // Property-list keys are text, so a key that is not a string is replaced by its
        // description.
        for (const auto &[k, v] : d->entries)
            dict.insert(describe(k), toPlist(v));
        return dict;
    }
    if (isKind(object, "NSArray")) {
        PlistArray list;
        for (const Obj &o : items(object))
            list.append(toPlist(o));
        return list;
    }
    if (isKind(object, "NSData"))
        return bytes(object);
    return {};
}

// Must agree with objectsEqual: whatever compares equal there has to hash alike here, or find
// misses entries. Strings are therefore hashed by their text, just as they are compared.
qint64 objectHash(rt::Id object)
{
    if (!object)
        return 0;
    if (isString(object))
        return qint64(qHash(qstr(object)));
    return rt::send<std::int64_t>(object, "hash"_sel);
}

// Identity comes first, which also makes two nils equal. Apart from the string pair, the left
// object's isEqual: decides.
bool objectsEqual(rt::Id a, rt::Id b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    if (isString(a) && isString(b))
        return qstr(a) == qstr(b);
    return rt::send<bool>(a, "isEqual:"_sel, b);
}

} // namespace hk
