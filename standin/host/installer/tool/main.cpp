// standin-host-install <short-version> <applications-folder> [bundle-name]: writes a stand-in host
// installation and prints its path. The program it installs is the standin-host beside this tool.
#include "hostinstaller.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3 || args.size() > 4) {
        std::fprintf(stderr,
                     "usage: standin-host-install <short-version> <applications-folder> [bundle-name]\n");
        return 2;
    }
    const hostinstaller::Result result =
        hostinstaller::install(args.at(1), args.at(2), args.size() == 4 ? args.at(3) : QString());
    if (!result) {
        std::fprintf(stderr, "standin-host-install: %s\n", qPrintable(result.error));
        return 1;
    }
    std::printf("%s\n", qPrintable(result.bundlePath));
    return 0;
}
