// Image files as the recolouring reads them (TIFF through libtiff, PNG through Qt), and written back.
#include "fuzzinput.h"
#include "imagefile.h"

#include <QGuiApplication>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (const std::optional<imagefile::File> file = imagefile::decode(fuzzinput::bytes(data, size)))
        imagefile::encode(*file);
    return 0;
}
