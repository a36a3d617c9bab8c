#include "pluginid.h"

namespace {

// "0x" and eight upper-case hexadecimal digits, written in place: the catalogue forms thousands of
// these on every reload.
QChar *writeCode(QChar *out, std::uint32_t code)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    *out++ = u'0';
    *out++ = u'x';
    for (int shift = 28; shift >= 0; shift -= 4)
        *out++ = QLatin1Char(kDigits[(code >> shift) & 0xF]);
    return out;
}

} // namespace

QString pluginIDString(std::uint32_t first, std::uint32_t second, std::uint32_t third)
{
    QString text(3 * 10 + 2, Qt::Uninitialized);
    QChar *out = writeCode(text.data(), first);
    *out++ = u':';
    out = writeCode(out, second);
    *out++ = u':';
    writeCode(out, third);
    return text;
}
