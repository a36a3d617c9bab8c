// Asset catalogue storage files: opened read-only, every tree walked and every rendition record read.
#include "assetcatalog/assetstorage.h"
#include "assetcatalog/catalogdump.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzzinput::scratchFile(QStringLiteral("Assets.car"), fuzzinput::bytes(data, size));
    if (const std::unique_ptr<AssetStorage> storage =
            AssetStorage::open(path, assetcatalog::Mode::ReadOnly)) {
        assetcatalog::dump(*storage);
        (void)storage->close(); // read-only: nothing is written
    }
    return 0;
}
