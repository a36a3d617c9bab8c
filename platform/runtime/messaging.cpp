#include "messaging.h"

#include "exception.h"
#include "runtimestate.h"

namespace rt {

namespace detail {

Value absentImp(Id self, Sel cmd, Args)
{
    const bool isClass = isClassObject(self);
    raise(InvalidArgumentException, std::string(isClass ? "+[" : "-[") + std::string(className(self)) + " " +
                                        std::string(cmd.name()) + "]: unrecognized selector sent to " +
                                        (isClass ? "class" : "instance"));
}

// Sends +initialize once to cls, after its superclasses. Other threads wait while it runs; the
// initialising thread itself may message the class meanwhile. A class that inherits +initialize
// receives it through its superclass's implementation, with itself as the receiver.
void ensureInitialized(Class *cls)
{
    using State = ClassAccess::InitState;
    if (ClassAccess::initState(cls).load(std::memory_order_acquire) == State::Done)
        return;
    if (Class *super = cls->superclass())
        ensureInitialized(super);

    RuntimeState &s = state();
    {
        std::unique_lock lock(s.mutex);
        for (;;) {
            const State st = ClassAccess::initState(cls).load(std::memory_order_acquire);
            if (st == State::Done)
                return;
            if (st == State::Running) {
                if (ClassAccess::initializer(cls) == std::this_thread::get_id())
                    return;
                s.initialized.wait(lock);
                continue;
            }
            ClassAccess::initState(cls).store(State::Running, std::memory_order_release);
            ClassAccess::initializer(cls) = std::this_thread::get_id();
            break;
        }
    }
    const auto finish = [&] {
        std::lock_guard lock(s.mutex);
        ClassAccess::initState(cls).store(State::Done, std::memory_order_release);
        ClassAccess::initializer(cls) = {};
        s.initialized.notify_all();
    };
    try {
        static const Sel initialize = Sel::named("initialize");
        Imp imp = lookUpImp(cls->metaclass(), initialize);
        imp(cls, initialize, {});
    } catch (...) {
        // Never re-sent, even when it failed: the class counts as initialised.
        finish();
        throw;
    }
    finish();
}

Imp lookUpImp(Class *cls, Sel selector)
{
    if (selector.isNull())
        return &absentImp;
    Class *target = cls->nonMetaclass();
    ensureInitialized(target);
    RuntimeState &s = state();
    std::lock_guard lock(s.mutex);
    Imp imp = ClassAccess::resolveLocked(cls, selector);
    if (!imp)
        imp = &absentImp;
    // Only an initialised class is cached: until then every send must pass the check above.
    if (ClassAccess::initState(target).load(std::memory_order_acquire) == ClassAccess::InitState::Done)
        ClassAccess::fillCacheLocked(cls, selector, imp);
    return imp;
}

} // namespace detail

} // namespace rt
