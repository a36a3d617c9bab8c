/*
 * Builds classes and installs categories in one process-wide state, which the first call of
 * state() creates together with the root class and its metaclass. A ClassBuilder gathers ivars and
 * methods without touching that state; registerClass() then takes the mutex, checks the request,
 * lays out and links the new pair, publishes the name and applies categories that waited for it.
 * addCategory() applies a category at once if its class exists and queues it otherwise, so the two
 * can come in either order. Functions ending in Locked rely on the caller for the mutex.
 */
#include "classbuilder.h"
#include "runtimestate.h"

#include <algorithm>

namespace rt {

namespace {

RuntimeState *makeState()
{
    auto *s = new RuntimeState;
    // The root class and its metaclass close the loop: the root metaclass is its own class and
    // inherits from the root class.
    Class *rootMeta = ClassAccess::make(nullptr, "NSObject", nullptr, true);
    // The root metaclass needs itself as its class and the root as its superclass, so both links
    // can be set only after construction.
    ClassAccess::setIsa(rootMeta, rootMeta);
    Class *root = ClassAccess::make(rootMeta, "NSObject", nullptr, false);
    ClassAccess::setSuperclass(rootMeta, root);
    ClassAccess::setNonMetaclass(rootMeta, root);
    ClassAccess::subclasses(root).push_back(rootMeta);
    // Appends without the mutex: this runs while the static in state() is being initialised, so
    // other threads still wait there. For the same reason nothing called from here may call
    // state().
    detail::installRootMethods(root, rootMeta);
    s->root = root;
    s->rootMeta = rootMeta;
    s->classes.emplace("NSObject", root);
    return s;
}

void applyCategoryLocked(Class *cls, const PendingCategory &category)
{
    // The category's methods go in front of the class's own, in the category's order, so they are
    // the ones found; overridden methods stay in the list behind them.
    const auto apply = [&](Class *target, const std::vector<PendingMethod> &methods) {
        // Counting up from 0 keeps the category's order: greeting and farewell put before an own
        // greeting give greeting, farewell, greeting.
        std::size_t position = 0;
        for (const PendingMethod &m : methods) {
            const Sel s = Sel::named(m.selector);
            ClassAccess::insertMethodLocked(target, position++, s, m.imp, m.types);
            // Caches of this class and its subclasses may hold the former implementation or a
            // "does not respond" answer for s.
            ClassAccess::refreshCachesLocked(target, s);
            detail::logLocked(detail::swapRecord(SwapRecord::Kind::CategoryMethod, target, s));
        }
    };
    apply(cls, category.instanceMethods);
    apply(cls->metaclass(), category.classMethods);
}

// Copies the text into owned strings, because a category may wait in the state long after its
// definition is gone. Entries without a selector or implementation are dropped.
std::vector<PendingMethod> pendingMethods(std::span<const MethodDefinition> definitions)
{
    std::vector<PendingMethod> out;
    for (const MethodDefinition &d : definitions)
        if (!d.selector.empty() && d.imp)
            out.push_back({std::string(d.selector), d.imp, std::string(d.types)});
    return out;
}

// A repeated selector keeps its first place in the list but takes the last definition.
void upsert(std::vector<MethodDefinition> &list, const MethodDefinition &d)
{
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const MethodDefinition &m) { return m.selector == d.selector; });
    if (it != list.end())
        *it = d;
    else
        list.push_back(d);
}

} // namespace

RuntimeState &state()
{
    static RuntimeState *s = makeState(); // never destroyed: objects may die during static teardown
    return *s;
}

namespace detail {
// The caller holds the mutex; taking it here would deadlock.
void logLocked(SwapRecord record)
{
    state().swapLog.push_back(std::move(record));
}

// A class and its metaclass share one name, so classMethod is what tells their records apart.
SwapRecord swapRecord(SwapRecord::Kind kind, const Class *cls, Sel selector)
{
    SwapRecord r;
    r.kind = kind;
    r.className = cls->name();
    r.classMethod = cls->isMetaclass();
    r.selector = selector.name();
    return r;
}
} // namespace detail

ClassBuilder::ClassBuilder(std::string name, Class *superclass)
    : m_name(std::move(name)), m_superclass(superclass)
{}

// The name is resolved in registerClass(), so the superclass may be registered after the builder
// is made.
ClassBuilder::ClassBuilder(std::string name, std::string_view superclassName)
    : m_name(std::move(name)), m_superclassName(superclassName)
{}

// Keeps the address of the type, which must therefore outlive the builder.
ClassBuilder &ClassBuilder::addIvar(std::string name, const IvarType &type)
{
    m_ivars.push_back({std::move(name), &type});
    return *this;
}

ClassBuilder &ClassBuilder::method(std::string_view selector, Imp imp, std::string_view types)
{
    return method(MethodDefinition{selector, imp, types});
}

// Selector and types stay views of the caller's text, which must live until registerClass() has
// run.
ClassBuilder &ClassBuilder::method(const MethodDefinition &definition)
{
    upsert(m_methods, definition);
    return *this;
}

ClassBuilder &ClassBuilder::methods(std::span<const MethodDefinition> definitions)
{
    for (const MethodDefinition &d : definitions)
        method(d);
    return *this;
}

ClassBuilder &ClassBuilder::classMethod(std::string_view selector, Imp imp, std::string_view types)
{
    return classMethod(MethodDefinition{selector, imp, types});
}

ClassBuilder &ClassBuilder::classMethod(const MethodDefinition &definition)
{
    upsert(m_classMethods, definition);
    return *this;
}

ClassBuilder &ClassBuilder::classMethods(std::span<const MethodDefinition> definitions)
{
    for (const MethodDefinition &d : definitions)
        classMethod(d);
    return *this;
}

// Answers null for a refused request. All refusals come before the first allocation of a class, so
// they leave the state unchanged.
Class *ClassBuilder::registerClass()
{
    if (m_name.empty())
        return nullptr;
    for (std::size_t i = 0; i < m_ivars.size(); ++i)
        for (std::size_t j = i + 1; j < m_ivars.size(); ++j)
            if (m_ivars[i].name == m_ivars[j].name)
                return nullptr;

    RuntimeState &s = state();
    std::lock_guard lock(s.mutex);
    Class *super = m_superclass;
    if (!super && !m_superclassName.empty()) {
        auto it = s.classes.find(m_superclassName);
        super = it == s.classes.end() ? nullptr : it->second;
    }
    // An unknown superclass name has left super null by now and is refused like a missing one.
    if (!super || super->isMetaclass() || s.classes.contains(m_name))
        return nullptr;

    // The metaclass inherits from the superclass's metaclass, which is how class methods are
    // inherited; its own class is the root metaclass at any depth.
    Class *meta = ClassAccess::make(s.rootMeta, m_name, super->metaclass(), true);
    Class *cls = ClassAccess::make(meta, m_name, super, false);
    ClassAccess::setNonMetaclass(meta, cls);

    std::size_t offset = super->instanceSize();
    std::size_t alignment = ClassAccess::alignment(super);
    for (const IvarDeclaration &declared : m_ivars) {
        // Rounds up to the type's alignment: from 28, an alignment of 8 gives (28 + 7) / 8 * 8 =
        // 32.
        offset =
            (offset + declared.type->alignment - 1) / declared.type->alignment * declared.type->alignment;
        ClassAccess::ivars(cls).push_back(
            ClassAccess::makeIvar(cls, declared.name, *declared.type, static_cast<std::ptrdiff_t>(offset)));
        offset += declared.type->size;
        alignment = std::max(alignment, declared.type->alignment);
    }
    // The size is the end of the last ivar, not padded to the alignment; a subclass aligns its own
    // first ivar from there.
    ClassAccess::setLayout(cls, offset, alignment);

    for (const MethodDefinition &d : m_methods)
        if (!d.selector.empty() && d.imp)
            ClassAccess::appendMethodLocked(cls, Sel::named(d.selector), d.imp, d.types);
    for (const MethodDefinition &d : m_classMethods)
        if (!d.selector.empty() && d.imp)
            ClassAccess::appendMethodLocked(meta, Sel::named(d.selector), d.imp, d.types);

    ClassAccess::subclasses(super).push_back(cls);
    ClassAccess::subclasses(super->metaclass()).push_back(meta);
    s.classes.emplace(m_name, cls);

    // Waiting categories run in the order they were added, each going in front of the former, so
    // the last one wins. They need the class's own methods in place already.
    if (auto it = s.pendingCategories.find(m_name); it != s.pendingCategories.end()) {
        for (const PendingCategory &c : it->second)
            applyCategoryLocked(cls, c);
        s.pendingCategories.erase(it);
    }
    return cls;
}

// Ivars without a type are skipped. The superclass must be registered first, so tables have to
// list it before its subclasses.
Class *defineClass(const ClassDefinition &definition)
{
    ClassBuilder builder(std::string(definition.name), definition.superclassName);
    for (const IvarDefinition &v : definition.ivars)
        if (v.type)
            builder.addIvar(std::string(v.name), *v.type);
    return builder.methods(definition.instanceMethods).classMethods(definition.classMethods).registerClass();
}

// A refused method does not stop the rest; 0 means a null class, an empty list or that all were
// refused.
int addMethods(Class *cls, std::span<const MethodDefinition> definitions)
{
    if (!cls)
        return 0;
    int added = 0;
    for (const MethodDefinition &d : definitions)
        added += cls->addMethod(Sel::named(d.selector), d.imp, d.types) ? 1 : 0;
    return added;
}

void addCategory(const CategoryDefinition &definition)
{
    PendingCategory category{std::string(definition.categoryName), pendingMethods(definition.instanceMethods),
                             pendingMethods(definition.classMethods)};
    RuntimeState &s = state();
    std::lock_guard lock(s.mutex);
    // Lookup and queueing share one lock with registerClass(), so a class registered meanwhile
    // cannot miss the category.
    if (auto it = s.classes.find(definition.className); it != s.classes.end())
        applyCategoryLocked(it->second, category);
    else
        s.pendingCategories[std::string(definition.className)].push_back(std::move(category));
}

} // namespace rt
