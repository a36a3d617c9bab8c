// The in-host bundle's entry trigger. The loader only loads the bundle, and the host only loads its
// plug-ins: neither makes the bundle's principal class nor calls it. So, once the bundle's code is
// in the process by either route, this makes the one LoaderClass instance and sends it initialize,
// on the main thread.
//
// The call is queued on the main queue rather than made here: this runs inside the library load,
// before the bundle's other static initialisers (its classes and categories) are certain to have
// run, and possibly on a thread that is not the main one.

#include "bundleenter.h"

namespace {

__attribute__((constructor)) void bundleEntryTrigger()
{
    bundleentry::queueEntry();
}

} // namespace
