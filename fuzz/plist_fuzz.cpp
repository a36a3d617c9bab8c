// Property lists, XML and binary: whatever the bytes, a value or none, and a value read is written
// and read again.
#include "foundation/plistio.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<PlistValue> value = plist::parse(fuzzinput::bytes(data, size));
    if (!value)
        return 0;
    for (plist::Format format : {plist::Format::Xml, plist::Format::Binary}) {
        const QByteArray written = plist::serialize(*value, format);
        if (!written.isEmpty())
            plist::parse(written);
    }
    return 0;
}
