// The web engine frees some objects through a base of a different size, which AddressSanitizer
// reports as a new-delete type mismatch inside the engine on every page load. Processes that run the
// engine are built with this default so the sanitizer run checks everything else in them.
extern "C" const char *__asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
