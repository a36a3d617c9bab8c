// JSON text: a value or none, and a value read is written and read again.
#include "foundation/json.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<PlistValue> value = json::parse(fuzzinput::bytes(data, size));
    if (value)
        json::parse(json::serialize(*value, size % 2 == 0));
    return 0;
}
