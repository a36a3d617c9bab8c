// Colour strings and hexadecimal colour text, and the string a colour read is written back as.
#include "common/hexstring.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(fuzzinput::bytes(data, size));
    for (bool srgb : {true, false}) {
        if (const std::optional<Color> color = HexString::fromString(text, srgb))
            HexString::toStringValue(*color, text);
    }
    if (const std::optional<Color> color = HexString::colorWithHexString(text)) {
        HexString::hexadecimalValueOfAnNSColor(*color);
        HexString::getRGBAHexadecimalValue(*color);
    }
    return 0;
}
