/*
 * Looks up the bound classes first and registers the loader class with the entry table only when
 * none is missing.
 */
#include "buildbind.h"

#include "buildtables.h"
#include "loaderclass.h"

namespace helperbuilds {

const char *bindBuild(std::span<const char *const> boundClasses, std::span<const bundle::CategoryRow> table)
{
    if (const char *missing = firstMissingClass(boundClasses))
        return missing;
    bundle::registerLoaderClass(table);
    return nullptr;
}

} // namespace helperbuilds
