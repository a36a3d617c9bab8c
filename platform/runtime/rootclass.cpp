// The methods of the root class "NSObject": object life, identity and introspection that every
// class inherits (class objects too, through the root metaclass).

#include "messaging.h"
#include "runtimestate.h"
#include "typedimp.h"

namespace rt {

namespace {

Id init(Id self, Sel)
{
    return self;
}

void dealloc(Id self, Sel)
{
    detail::destroyInstance(self);
}

// For a class object this would be the metaclass, which is why the root metaclass has its own
// "class" method.
Class *instanceClass(Id self, Sel)
{
    return self->isa();
}

Class *instanceSuperclass(Id self, Sel)
{
    return self->isa()->superclass();
}

Id self(Id self, Sel)
{
    return self;
}

// The nil and null class cases are left to isKindOfClass, so message and function give the same
// answer.
bool isKindOf(Id self, Sel, Class *cls)
{
    return isKindOfClass(self, cls);
}

bool isMemberOf(Id self, Sel, Class *cls)
{
    return isMemberOfClass(self, cls);
}

bool responds(Id self, Sel, Sel selector)
{
    return respondsToSelector(self, selector);
}

// Identity. An override that compares contents needs a matching hash, or equal objects could hash
// differently.
bool isEqual(Id self, Sel, Id other)
{
    return self == other;
}

// Drops the low four address bits, which are alike for objects aligned to 16 bytes: 0x1000 and
// 0x1010 give 0x100 and 0x101.
std::int64_t hash(Id self, Sel)
{
    return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(self) >> 4);
}

Ref<Object> alloc(Class *self, Sel)
{
    return createInstance(self);
}

// Sends init instead of calling it, so a subclass's override runs, and answers what that returns.
// The temporary reference lives until the result has been made.
Value newObject(Class *self, Sel)
{
    return send(createInstance(self), "init"_sel);
}

// Does nothing, but gives classes without their own initialize one to inherit.
void initialize(Class *, Sel)
{}

Class *classSelf(Class *self, Sel)
{
    return self;
}

Class *classSuperclass(Class *self, Sel)
{
    return self->superclass();
}

bool instancesRespond(Class *self, Sel, Sel selector)
{
    return self->instancesRespondToSelector(selector);
}

} // namespace

namespace detail {

// "class" and "superclass" are in both lists: the root metaclass inherits from the root, so its
// own versions must be found first for class objects.
void installRootMethods(Class *root, Class *rootMeta)
{
    const MethodDefinition instanceMethods[] = {
        def<&init>("init"),
        def<&dealloc>("dealloc"),
        def<&instanceClass>("class"),
        def<&instanceSuperclass>("superclass"),
        def<&self>("self"),
        def<&isKindOf>("isKindOfClass:"),
        def<&isMemberOf>("isMemberOfClass:"),
        def<&responds>("respondsToSelector:"),
        def<&isEqual>("isEqual:"),
        def<&hash>("hash"),
    };
    const MethodDefinition classMethods[] = {
        def<&alloc>("alloc"),
        def<&newObject>("new"),
        def<&initialize>("initialize"),
        def<&classSelf>("class"),
        def<&classSuperclass>("superclass"),
        def<&instancesRespond>("instancesRespondToSelector:"),
    };
    for (const MethodDefinition &d : instanceMethods)
        ClassAccess::appendMethodLocked(root, Sel::named(d.selector), d.imp, d.types);
    for (const MethodDefinition &d : classMethods)
        ClassAccess::appendMethodLocked(rootMeta, Sel::named(d.selector), d.imp, d.types);
}

} // namespace detail

} // namespace rt
