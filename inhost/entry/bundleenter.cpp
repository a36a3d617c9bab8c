// Entering the bundle: the one LoaderClass instance of the process, sent initialize on the main
// thread. A second copy of the bundle loaded from another place does not enter again.

#include "bundleenter.h"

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

} // namespace

namespace bundleentry {

void queueEntry()
{
    hk::mainQueue()->async(enterBundle);
}

} // namespace bundleentry
