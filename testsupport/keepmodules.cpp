// Preloaded into the sanitized test runs only. Libraries unloaded before exit (Qt unloads its plug-ins,
// and they take their own dependencies with them) leave LeakSanitizer's report with frames in an
// "<unknown module>", which no suppression can name; kept mapped, each frame names its library, and the
// system-library suppressions apply while our own code's leaks are still reported.
extern "C" int dlclose(void *)
{
    return 0;
}
