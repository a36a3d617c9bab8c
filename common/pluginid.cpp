#include "pluginid.h"

QString pluginIDString(std::uint32_t first, std::uint32_t second, std::uint32_t third)
{
    const auto hex = [](std::uint32_t code) {
        return QStringLiteral("0x") + QStringLiteral("%1").arg(code, 8, 16, QLatin1Char('0')).toUpper();
    };
    return hex(first) + u':' + hex(second) + u':' + hex(third);
}
