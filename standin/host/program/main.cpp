// The stand-in host program: runs from a host installation's Contents/MacOS, headless unless
// started with --show. Documents given as arguments are opened at launch. SIGTERM quits cleanly,
// unless quitting is held through the control socket.

#include "foundation/memoryreuse.h"
#include "hostapplication.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

extern char **environ;

namespace {

int g_signalPipe[2] = {-1, -1};

void onTerminate(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(g_signalPipe[1], &byte, 1);
}

} // namespace

int main(int argc, char **argv)
{
    // The child mode the host uses to show what its child processes inherit.
    if (argc == 2 && std::strcmp(argv[1], "--print-environment") == 0) {
        for (char **e = environ; *e; ++e)
            std::printf("%s\n", *e);
        return 0;
    }

    foundation::retainFreedMemory(); // before any thread, as the application does
    bool show = false;
    QStringList withoutClasses;
    double backingScale = 1;
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--show") == 0)
            show = true;
        else if (std::strcmp(argv[i], "--without-class") == 0 && i + 1 < argc)
            withoutClasses << QString::fromUtf8(argv[++i]);
        else if (std::strcmp(argv[i], "--backing-scale") == 0 && i + 1 < argc)
            backingScale = std::strcmp(argv[++i], "2") == 0 ? 2 : 1;
        else
            args.push_back(argv[i]);
    }
    // Headless unless asked otherwise, without changing the environment children inherit.
    static char platformFlag[] = "-platform";
    static char offscreen[] = "offscreen";
    if (!show && !std::getenv("QT_QPA_PLATFORM")) {
        args.insert(args.begin() + 1, offscreen);
        args.insert(args.begin() + 1, platformFlag);
    }
    int count = int(args.size());
    args.push_back(nullptr);
    QGuiApplication app(count, args.data());

    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return 1;
    QSocketNotifier terminate(g_signalPipe[0], QSocketNotifier::Read);
    std::signal(SIGTERM, onTerminate);

    HostApplication::Options options;
    options.documents = app.arguments().mid(1);
    options.showWindows = show;
    options.withoutClasses = withoutClasses;
    options.backingScale = backingScale;
    HostApplication host(options);
    // A signal during the launch waits in the pipe until the event loop runs.
    QObject::connect(&terminate, &QSocketNotifier::activated, &host, [&host] {
        char bytes[64];
        [[maybe_unused]] const ssize_t n = read(g_signalPipe[0], bytes, sizeof bytes);
        host.requestQuit();
    });
    if (!host.launch())
        return 2;
    return app.exec();
}
