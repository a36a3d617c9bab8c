// Preloaded into the sanitized test runs only. Mesa's GL vendor library and its driver are unloaded
// before exit, which leaves LeakSanitizer's report with frames in an "<unknown module>" that no
// suppression can name; kept mapped, each frame names its library, and the system-library
// suppressions apply while our own code's leaks are still reported. Every other library is unloaded
// as usual: the in-host code's own unloading is under test.
#include <cstring>
#include <dlfcn.h>
#include <link.h>

namespace {

bool keptMapped(const char *path)
{
    return std::strstr(path, "/dri/") || std::strstr(path, "libGLX_mesa") || std::strstr(path, "libgallium");
}

} // namespace

extern "C" int dlclose(void *handle)
{
    static const auto next = reinterpret_cast<int (*)(void *)>(dlsym(RTLD_NEXT, "dlclose"));
    link_map *map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && keptMapped(map->l_name))
        return 0;
    return next(handle);
}
