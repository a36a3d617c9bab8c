// The region grid settings file as the in-host bundle reads it: any bytes at the file's path give a
// record (the defaults where the file says nothing usable); no value passes a limit or is undefined.
#include "common/exchangepaths.h"
#include "fuzzinput.h"
#include "gridsettingsreader.h"
#include "hostkit/objects.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cmath>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    hk::ensureRegistered();
    QDir().mkpath(exchange::supportFolder());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QFile file(exchange::gridSettingsFile());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(fuzzinput::bytes(data, size));
    file.close();
    const QorvGridSettings s = QorvGridSettingsReader::readSettingsFromDisk();
    for (const double value : {s.barOpacity, s.beatOpacity, s.divOpacity, s.barWidth, s.beatWidth, s.divWidth,
                               s.masterOpacity, s.lineGray, s.adaptiveStrength, s.tintVibrance}) {
        if (!std::isfinite(value))
            __builtin_trap();
    }
    if (s.colorMode < 0 || s.colorMode > 2 || s.barWidth > 2.5 || s.masterOpacity > 1.0)
        __builtin_trap();
    return 0;
}
