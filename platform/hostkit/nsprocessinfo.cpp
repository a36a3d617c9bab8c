// NSProcessInfo, NSEvent and NSThread: the uptime, mouse state and thread questions in-host code
// asks, answered from the settable host clock and mouse state.

#include "hostservices.h"
#include "internal.h"

#include <unistd.h>

namespace hk {

namespace {

// Set during registration and read when the shared object is first created, so registration has to
// come first.
rt::Class *g_processInfoClass = nullptr;

Obj processInfo(rt::Class *, rt::Sel)
{
    // Created on the first call and kept for the rest of the process. Every later call returns the
    // same object, so callers may compare it by identity.
    static const Obj p = rt::createInstance(g_processInfoClass);
    return p;
}
double uptime(rt::Id, rt::Sel)
{
    return systemUptime();
}
std::int64_t processIdentifier(rt::Id, rt::Sel)
{
    return getpid();
}
std::int64_t mouseButtons(rt::Class *, rt::Sel)
{
    return std::int64_t(pressedMouseButtons());
}
std::int64_t modifierFlags(rt::Class *, rt::Sel)
{
    // No modifier bit is ever reported, so code that tests for a held key always takes its plain
    // path.
    return 0;
}
bool classIsMainThread(rt::Class *, rt::Sel)
{
    return isMainThread();
}

HK_METHODS(kInfoMethods, rt::def<&uptime>("systemUptime"), rt::def<&processIdentifier>("processIdentifier"))
HK_METHODS(kInfoClassMethods, rt::def<&processInfo>("processInfo"))
HK_METHODS(kEventClassMethods, rt::def<&mouseButtons>("pressedMouseButtons"),
           rt::def<&modifierFlags>("modifierFlags"))
HK_METHODS(kThreadClassMethods, rt::def<&classIsMainThread>("isMainThread"))

} // namespace

void registerProcessClasses()
{
    g_processInfoClass = rt::ClassBuilder("NSProcessInfo", rt::rootClass())
                             .methods(kInfoMethods())
                             .classMethods(kInfoClassMethods())
                             .registerClass();
    // These two classes offer class methods only, and nothing here creates instances of them, so
    // their class pointers are not kept.
    rt::ClassBuilder("NSEvent", rt::rootClass()).classMethods(kEventClassMethods()).registerClass();
    rt::ClassBuilder("NSThread", rt::rootClass()).classMethods(kThreadClassMethods()).registerClass();
}

} // namespace hk
