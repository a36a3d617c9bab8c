// NSUserDefaults over the foundation's defaults: the standard object is the host's own domain
// (the main bundle's identifier); a suite is another domain, whose plist file is read directly.
// One foundation object per domain per process, so every reader shares one cache of the file.

#include "foundation/userdefaults.h"
#include "hostservices.h"
#include "internal.h"

#include <map>
#include <mutex>

namespace hk {

namespace {

// Ties each NSUserDefaults object to the store of one domain and converts between runtime objects
// and plist values around it. standardUserDefaults, init and initWithSuiteName: choose the domain
// and fetch its store from storeFor; the getters then read through store, and the setters funnel
// into setLogged. Objects of the same domain share one store, so a write through one is visible
// through the others.
IvarSlot<std::shared_ptr<UserDefaults>> g_store;
rt::Class *g_defaultsClass = nullptr;

// Finds or creates the store of a domain. The mutex covers the lookup and the creation, so two
// threads asking for a new domain at once get the same store; it does not cover later use of that
// store.
std::shared_ptr<UserDefaults> storeFor(const QString &domain)
{
    static std::mutex mutex;
    // Allocated and not freed, so the map is still there for code that runs while the process
    // exits.
    static auto *stores = new std::map<QString, std::shared_ptr<UserDefaults>>;
    std::lock_guard lock(mutex);
    // Indexing adds an empty pointer for an unknown domain, which the next lines fill.
    auto &s = (*stores)[domain];
    if (!s)
        s = std::make_shared<UserDefaults>(domain);
    return s;
}

// Raises instead of dereferencing null when an object was allocated but no initializer gave it a
// store.
UserDefaults &store(rt::Id self)
{
    const auto &s = g_store(self);
    if (!s)
        rt::raise(rt::InternalInconsistencyException, "user defaults object without a domain");
    return *s;
}

// Hosts without a bundle identifier fall back to one fixed name, and so share one domain with each
// other.
QString hostDomain()
{
    Obj main = rt::send<Obj>(requireClass("NSBundle"), "mainBundle"_sel);
    const QString id = qstr(rt::send<Obj>(main, "bundleIdentifier"_sel));
    return id.isEmpty() ? QStringLiteral("com.veltrosa.hostkit.unidentified") : id;
}

Obj standard(rt::Class *, rt::Sel)
{
    // Built once, on the first call, and C++ makes that safe across threads. The instance is
    // created without init, so its store has to be set here.
    static const Obj d = [] {
        Obj o = rt::createInstance(g_defaultsClass);
        g_store(o) = storeFor(hostDomain());
        return o;
    }();
    return d;
}

rt::Id init(rt::Id self, rt::Sel)
{
    // A new object, but over the same store as the standard one.
    g_store(self) = storeFor(hostDomain());
    return self;
}

// nil for no name and for the global domain, which has no file of its own here.
rt::Value initWithSuiteName(rt::Id self, rt::Sel, rt::Id name)
{
    const QString domain = qstr(name);
    if (domain.isEmpty() || domain == u"NSGlobalDomain")
        return {};
    // A suite named like the host's own domain gets the same store as the standard object.
    g_store(self) = storeFor(domain);
    return rt::Value(self);
}

rt::Value objectForKey(rt::Id self, rt::Sel, rt::Id key)
{
    const PlistValue v = store(self).object(qstr(key));
    return v.isNull() ? rt::Value() : rt::Value(fromPlist(v));
}

rt::Value stringForKey(rt::Id self, rt::Sel, rt::Id key)
{
    const PlistValue v = store(self).object(qstr(key));
    if (v.isString())
        return str(v.toString());
    // Numbers are turned into text: integer 5 reads "5" and 1.5 reads "1.5". Reals keep six
    // significant digits, Qt's default, so 1234567.5 reads "1.23457e+06". Other kinds give nil.
    if (v.isNumber())
        return str(v.isInteger() ? QString::number(v.toInteger()) : QString::number(v.toDouble()));
    return {};
}

// Does no conversion: a value of another type reads as nil, just like a missing one.
rt::Value typedForKey(rt::Id self, rt::Id key, PlistValue::Type type)
{
    const PlistValue v = store(self).object(qstr(key));
    return v.type() == type ? rt::Value(fromPlist(v)) : rt::Value();
}
rt::Value arrayForKey(rt::Id self, rt::Sel, rt::Id key)
{
    return typedForKey(self, key, PlistValue::Type::Array);
}
rt::Value dictionaryForKey(rt::Id self, rt::Sel, rt::Id key)
{
    return typedForKey(self, key, PlistValue::Type::Dictionary);
}
rt::Value dataForKey(rt::Id self, rt::Sel, rt::Id key)
{
    return typedForKey(self, key, PlistValue::Type::Data);
}

// This getter and the next two return plain C values and cannot answer nil, so conversion and
// missing keys are left to the store.
bool boolForKey(rt::Id self, rt::Sel, rt::Id key)
{
    return store(self).boolean(qstr(key));
}
std::int64_t integerForKey(rt::Id self, rt::Sel, rt::Id key)
{
    return store(self).integer(qstr(key));
}
double doubleForKey(rt::Id self, rt::Sel, rt::Id key)
{
    return store(self).real(qstr(key));
}

// The platform's setters answer nothing: a write that fails is logged by the writer, and the
// caller reads the old value back, as it would on the platform.
void setLogged(rt::Id self, rt::Id key, const PlistValue &value)
{
    (void)store(self).setObject(qstr(key), value);
}

void setObjectForKey(rt::Id self, rt::Sel, rt::Id value, rt::Id key)
{
    // A nil value becomes a null plist value, which is also what removeObjectForKey writes.
    setLogged(self, key, value ? toPlist(value) : PlistValue());
}
void setBoolForKey(rt::Id self, rt::Sel, bool v, rt::Id key)
{
    setLogged(self, key, v);
}
void setIntegerForKey(rt::Id self, rt::Sel, std::int64_t v, rt::Id key)
{
    // int64_t and qint64 can be different C++ types of the same size; the cast names the one meant
    // for the plist value.
    setLogged(self, key, qint64(v));
}
void setDoubleForKey(rt::Id self, rt::Sel, double v, rt::Id key)
{
    setLogged(self, key, v);
}
void removeObjectForKey(rt::Id self, rt::Sel, rt::Id key)
{
    setLogged(self, key, PlistValue());
}

void registerDefaults(rt::Id self, rt::Sel, rt::Id dict)
{
    store(self).registerDefaults(toPlist(dict).toDict());
}

bool synchronize(rt::Id, rt::Sel)
{
    return true;
} // every change is already written through
Obj dictionaryRepresentation(rt::Id self, rt::Sel)
{
    return fromPlist(PlistValue(store(self).storedValues()));
}

// floatForKey: shares doubleForKey, so its result is not rounded to single precision.
HK_METHODS(kMethods, rt::def<&init>("init"), rt::def<&initWithSuiteName>("initWithSuiteName:"),
           rt::def<&objectForKey>("objectForKey:"), rt::def<&stringForKey>("stringForKey:"),
           rt::def<&arrayForKey>("arrayForKey:"), rt::def<&dictionaryForKey>("dictionaryForKey:"),
           rt::def<&dataForKey>("dataForKey:"), rt::def<&boolForKey>("boolForKey:"),
           rt::def<&integerForKey>("integerForKey:"), rt::def<&doubleForKey>("doubleForKey:"),
           rt::def<&doubleForKey>("floatForKey:"), rt::def<&setObjectForKey>("setObject:forKey:"),
           rt::def<&setBoolForKey>("setBool:forKey:"), rt::def<&setIntegerForKey>("setInteger:forKey:"),
           rt::def<&setDoubleForKey>("setDouble:forKey:"),
           rt::def<&removeObjectForKey>("removeObjectForKey:"),
           rt::def<&registerDefaults>("registerDefaults:"), rt::def<&synchronize>("synchronize"),
           rt::def<&dictionaryRepresentation>("dictionaryRepresentation"))
HK_METHODS(kClassMethods, rt::def<&standard>("standardUserDefaults"))

} // namespace

void registerDefaultsClasses()
{
    g_defaultsClass = rt::ClassBuilder("NSUserDefaults", rt::rootClass())
                          .ivar<std::shared_ptr<UserDefaults>>("_hkStore")
                          .methods(kMethods())
                          .classMethods(kClassMethods())
                          .registerClass();
    // standard and store both go through this slot, so it must be bound before the class is used.
    g_store.bind(g_defaultsClass, "_hkStore");
}

} // namespace hk
