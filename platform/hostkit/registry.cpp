// Registers every platform class when the library is loaded, superclasses first, so the host and
// the bundle find them by name from their first instruction on.

#include "hostkitlogging.h"
#include "internal.h"
#include "testing.h"

#include <QCoreApplication>

namespace hk {

namespace {

void registerAll()
{
    registerObjectAdditions();
    registerStringClasses();
    registerValueClasses();
    registerCollectionClasses();
    registerDataClasses();
    registerBlockClasses();
    registerFileClasses();
    registerNotificationClasses();
    registerDefaultsClasses();
    registerBundleClasses();
    registerProcessClasses();
    registerColorClasses();
    registerGraphicsClasses();
    registerImageClasses();
    registerFontClasses();
    registerTextClasses();
    registerLayerClasses();
    registerResponderClasses();
    registerViewClasses();
    registerViewControllerClasses();
    registerWindowClasses();
    registerControlClasses();
    registerButtonClasses();
    registerTextFieldClasses();
    registerTableClasses();
    registerPopUpClasses();
    registerContainerClasses();
    registerAccessibilityClasses();
    registerAlertClasses();
    registerWorkspaceClasses();
}

rt::OnceToken g_registered;

// The one static initialiser of the library.
const bool g_loaded = (ensureRegistered(), true);

} // namespace

void ensureRegistered()
{
    rt::once(g_registered, registerAll);
}

rt::Class *requireClass(std::string_view name)
{
    rt::Class *c = rt::lookUpClass(name);
    if (!c)
        qFatal("hostkit: class %.*s is not registered", int(name.size()), name.data());
    return c;
}

Obj newObject(rt::Class *cls)
{
    Obj allocated = rt::send<Obj>(cls, "alloc"_sel);
    return rt::send<Obj>(allocated, "init"_sel);
}

Obj newObject(std::string_view className)
{
    return newObject(requireClass(className));
}

bool isKind(rt::Id object, std::string_view className)
{
    const rt::Class *c = rt::lookUpClass(className);
    return c && rt::isKindOfClass(object, c);
}

namespace testing {
void drainMainQueue(int maxRounds)
{
    // Tasks may queue further tasks; each pass runs what the previous one queued.
    for (int i = 0; i < maxRounds && QCoreApplication::instance(); ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}
} // namespace testing

} // namespace hk
