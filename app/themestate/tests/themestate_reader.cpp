// Reads the applied-theme state file over and over, as another process would, until a stop file
// appears or the loop's bound is reached. Prints "reads=<n> complete=<n> broken=<n>": a broken read
// is a file that is there but is no whole state dictionary.
#include "foundation/plistio.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QString stop = QString::fromLocal8Bit(argv[2]);
    std::printf("ready\n");
    std::fflush(stdout);
    constexpr long kBound = 2'000'000;
    long reads = 0, complete = 0, broken = 0;
    bool seen = false;
    for (long i = 0; i < kBound && !QFile::exists(stop); ++i) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            broken += seen ? 1 : 0; // once there, an atomic replacement never leaves it missing
            continue;
        }
        seen = true;
        ++reads;
        const std::optional<PlistValue> value = plist::parse(file.readAll());
        const PlistDict d = value && value->isDict() ? value->toDict() : PlistDict();
        const bool whole = d.size() == 2 && d.value(QStringLiteral("appliedTheme")).isString() &&
                           d.value(QStringLiteral("isDefaultTheme")).isBool();
        ++(whole ? complete : broken);
    }
    std::printf("reads=%ld complete=%ld broken=%ld\n", reads, complete, broken);
    return 0;
}
