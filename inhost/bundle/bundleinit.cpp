// Registers the bundle's classes when its code loads; the entry trigger then enters LoaderClass
// on the main thread.
#include "loaderclass.h"

namespace {

__attribute__((constructor)) void registerBundleClasses()
{
    bundle::registerLoaderClass();
}

} // namespace
