// The least Tintora Helper: a process the application can find by its bundle identifier, start
// and end. It stays until it is asked to quit (SIGTERM or SIGINT).
#include <csignal>

int main()
{
    sigset_t quit;
    sigemptyset(&quit);
    sigaddset(&quit, SIGTERM);
    sigaddset(&quit, SIGINT);
    sigprocmask(SIG_BLOCK, &quit, nullptr);
    int received = 0;
    while (sigwait(&quit, &received) != 0) {
    }
    return 0;
}
