#include "termination.h"

#include <cstdio>
#include <unistd.h>

namespace application {

void terminate(int status)
{
    std::fflush(nullptr);
    // Not exit(): the Qt objects on main()'s stack are still alive, and static destructors run
    // against them from inside an event handler would be undefined.
    ::_exit(status);
}

} // namespace application
