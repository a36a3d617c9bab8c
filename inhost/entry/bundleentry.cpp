// The in-host bundle's entry trigger. The loader only loads the bundle, and the host only loads its
// plug-ins: neither makes the bundle's principal class nor calls it. So, once the bundle's code is
// in the process by either route, this makes the one LoaderClass instance and sends it initialize,
// on the main thread.
//
// The call is queued on the main queue rather than made here: this runs inside the library load,
// before the bundle's other static initialisers (its classes and categories) are certain to have
// run, and possibly on a thread that is not the main one.

#include "hostkit/hostservices.h"
#include "hostkit/objects.h"

#include <QLoggingCategory>

namespace {

using rt::operator""_sel;

Q_LOGGING_CATEGORY(lcBundleEntry, "tintora.bundle.entry")

void enterBundle()
{
    try {
        rt::Class *principal = rt::lookUpClass("LoaderClass");
        if (!principal) {
            qCWarning(lcBundleEntry) << "the bundle has no LoaderClass";
            return;
        }
        // The mark lives on the class itself, under a key the runtime interns once per process, so a
        // second copy of the bundle loaded from another place does not enter again.
        const void *mark = rt::sel("tintoraBundleEntryInstance").key();
        if (rt::associatedObject(principal, mark))
            return;
        const hk::Obj instance = rt::send<hk::Obj>(rt::send<hk::Obj>(principal, "alloc"_sel), "init"_sel);
        if (!instance)
            return;
        rt::setAssociatedObject(principal, mark, instance.get(), rt::AssociationPolicy::Retain);
        rt::send(instance, "initialize"_sel);
    } catch (const std::exception &e) {
        // Nothing may escape into the host.
        qCWarning(lcBundleEntry) << "the bundle's entry failed:" << e.what();
    }
}

__attribute__((constructor)) void bundleEntryTrigger()
{
    hk::mainQueue()->async(enterBundle);
}

} // namespace
