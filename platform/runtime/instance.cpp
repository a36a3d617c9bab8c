// Making and freeing instances, and the end of an object's life.

#include "exception.h"
#include "messaging.h"
#include "runtimestate.h"
#include "typedimp.h"

#include <cstring>
#include <new>

namespace rt {

namespace {

// Classes from the root down, so instance variables are made base first and destroyed last.
std::vector<Class *> chainFromRoot(Class *cls)
{
    std::vector<Class *> chain;
    for (Class *c = cls; c; c = c->superclass())
        chain.push_back(c);
    return {chain.rbegin(), chain.rend()};
}

std::byte *ivarStorage(Object *object, const Ivar *v)
{
    return reinterpret_cast<std::byte *>(object) + v->offset();
}

const IvarType &typeOf(const Ivar *v)
{
    return ClassAccess::ivarType(v);
}

} // namespace

Ref<Object> createInstance(Class *cls)
{
    if (!cls || cls->isMetaclass())
        raise(InvalidArgumentException, "createInstance needs a class");
    // Runs before the allocation, so an exception from +initialize leaves nothing to free.
    detail::ensureInitialized(cls);
    const std::size_t alignment = ClassAccess::alignment(cls);
    void *memory = ::operator new(cls->instanceSize(), std::align_val_t(alignment));
    // Must precede the header's construction, or it would wipe the class pointer and the count of
    // 1.
    std::memset(memory, 0, cls->instanceSize());
    Object *object = ObjectAccess::construct(memory, cls, 1);

    std::vector<const Ivar *> made;
    try {
        for (Class *c : chainFromRoot(cls))
            for (const Ivar *v : ClassAccess::ivars(c)) {
                typeOf(v).construct(ivarStorage(object, v));
                // Recorded only once construct has returned, so a variable whose constructor
                // throws is not destroyed below.
                made.push_back(v);
            }
    } catch (...) {
        // Undoes the finished variables in reverse and frees the memory directly; -dealloc is not
        // sent for a half-made object.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            typeOf(*it).destroy(ivarStorage(object, *it));
        ::operator delete(memory, std::align_val_t(alignment));
        throw;
    }
    // Takes over the count of 1 set above; a retaining Ref would make it 2 and the object would
    // never be freed.
    return Ref<Object>::adopt(object);
}

namespace detail {

void beginDealloc(Object *object)
{
    // With the top bit set, a retain and release during dealloc go from 2^63 to 2^63+1 and back;
    // release then sees 2^63+1, not 1, so dealloc does not start twice.
    ObjectAccess::refs(object).fetch_or(ObjectAccess::deallocatingBit, std::memory_order_acq_rel);
    static const Sel dealloc = Sel::named("dealloc");
    Imp imp = findImp(object->isa(), dealloc);
    imp(object, dealloc, {});
}

// The root class's -dealloc: the end of every dealloc chain.
void destroyInstance(Object *object)
{
    Class *cls = object->isa();
    const std::vector<Class *> chain = chainFromRoot(cls);
    // Subclass variables go first, and within a class the last declared goes first, the reverse of
    // createInstance.
    for (auto c = chain.rbegin(); c != chain.rend(); ++c) {
        const std::vector<Ivar *> &ivars = ClassAccess::ivars(*c);
        for (auto v = ivars.rbegin(); v != ivars.rend(); ++v)
            typeOf(*v).destroy(ivarStorage(object, *v));
    }
    // Read after the destructors have run, so a flag set by one of them is still seen.
    const std::uint32_t flags = ObjectAccess::flags(object).load(std::memory_order_acquire);
    if (flags & ObjectAccess::hasAssociations)
        removeAssociations(object);
    if (flags & ObjectAccess::hasWeakReferences)
        clearWeakReferences(object);
    ::operator delete(static_cast<void *>(object), std::align_val_t(ClassAccess::alignment(cls)));
}

// Raises with text such as "-[Foo bar:]: expected 1 arguments, got 2"; a class receiver gives
// "+[".
void wrongArgumentCount(Id self, Sel cmd, std::size_t expected, std::size_t given)
{
    raise(InvalidArgumentException, std::string(isClassObject(self) ? "+[" : "-[") +
                                        std::string(className(self)) + " " + std::string(cmd.name()) +
                                        "]: expected " + std::to_string(expected) + " arguments, got " +
                                        std::to_string(given));
}

// The check makes the downcast valid: only an object whose class is a metaclass gets past it.
Class *selfAsClass(Id self, Sel cmd)
{
    if (!isClassObject(self))
        raise(InvalidArgumentException, "-[" + std::string(className(self)) + " " + std::string(cmd.name()) +
                                            "]: a class method sent to an instance");
    return static_cast<Class *>(self);
}

} // namespace detail

} // namespace rt
