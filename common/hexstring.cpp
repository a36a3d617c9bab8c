#include "hexstring.h"

#include "numbers.h"

#include <QByteArray>
#include <QList>
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace {

// A scan over UTF-8 text in the manner of a formatted scan: white space before a number is
// skipped, literals match exactly. Unlike "%i", integers are always decimal ("080" would read as
// octal and "0x10" as hex), and reals are plain decimals.
class Scanner
{
public:
    explicit Scanner(std::string_view text) : m_text(text) {}

    bool failed() const { return m_failed; }

    // Matches literal text exactly; on mismatch the scan stops.
    Scanner &lit(std::string_view s)
    {
        if (m_failed)
            return *this;
        if (m_text.substr(m_pos, s.size()) != s)
            m_failed = true;
        else
            m_pos += s.size();
        return *this;
    }

    Scanner &integer(int &out)
    {
        if (m_failed)
            return *this;
        if (const std::optional<int> value = numbers::readInt(m_text, m_pos))
            out = *value;
        else
            m_failed = true;
        return *this;
    }

    Scanner &real(float &out)
    {
        if (m_failed)
            return *this;
        skipSpace();
        size_t p = m_pos;
        if (p < m_text.size() && (m_text[p] == '+' || m_text[p] == '-'))
            ++p;
        size_t mantissa = 0;
        while (p < m_text.size() && m_text[p] >= '0' && m_text[p] <= '9') {
            ++p;
            ++mantissa;
        }
        if (p < m_text.size() && m_text[p] == '.') {
            ++p;
            while (p < m_text.size() && m_text[p] >= '0' && m_text[p] <= '9') {
                ++p;
                ++mantissa;
            }
        }
        if (mantissa == 0) {
            m_failed = true;
            return *this;
        }
        if (p < m_text.size() && (m_text[p] == 'e' || m_text[p] == 'E')) {
            size_t q = p + 1;
            if (q < m_text.size() && (m_text[q] == '+' || m_text[q] == '-'))
                ++q;
            const size_t expDigits = q;
            while (q < m_text.size() && m_text[q] >= '0' && m_text[q] <= '9')
                ++q;
            if (q > expDigits)
                p = q;
        }
        std::string_view span = m_text.substr(m_pos, p - m_pos);
        bool negative = false;
        if (!span.empty() && (span[0] == '+' || span[0] == '-')) {
            negative = span[0] == '-';
            span.remove_prefix(1);
        }
        double v = 0;
        std::from_chars(span.data(), span.data() + span.size(), v);
        out = float(negative ? -v : v);
        m_pos = p;
        return *this;
    }

    // One character, whatever its encoded length, so it is carried through whole.
    Scanner &character(std::string &out)
    {
        if (m_failed)
            return *this;
        if (m_pos >= m_text.size()) {
            m_failed = true;
            return *this;
        }
        size_t end = m_pos + 1;
        while (end < m_text.size() && (static_cast<unsigned char>(m_text[end]) & 0xC0) == 0x80)
            ++end;
        out.assign(m_text.substr(m_pos, end - m_pos));
        m_pos = end;
        return *this;
    }

    // Text up to (not including) the next comma; at least one character.
    Scanner &untilComma(std::string &out)
    {
        if (m_failed)
            return *this;
        const size_t comma = m_text.find(',', m_pos);
        const size_t end = comma == std::string_view::npos ? m_text.size() : comma;
        if (end == m_pos) {
            m_failed = true;
            return *this;
        }
        out.assign(m_text.substr(m_pos, end - m_pos));
        m_pos = end;
        return *this;
    }

    // A symbol name: text up to the next comma, at least one character, no brace.
    Scanner &name()
    {
        std::string text;
        untilComma(text);
        if (!m_failed && text.find_first_of("{}") != std::string::npos)
            m_failed = true;
        return *this;
    }

    bool atEnd() const { return !m_failed && m_pos == m_text.size(); }

    Scanner &skipPastFirstComma()
    {
        if (m_failed)
            return *this;
        const size_t comma = m_text.find(',', m_pos);
        if (comma == std::string_view::npos)
            m_failed = true;
        else
            m_pos = comma + 1;
        return *this;
    }

private:
    void skipSpace()
    {
        while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos])))
            ++m_pos;
    }

    std::string_view m_text;
    size_t m_pos = 0;
    bool m_failed = false;
};

Color makeRgb(double r, double g, double b, double a, bool srgb)
{
    return (srgb ? Color::srgb(r, g, b, a) : Color::calibrated(r, g, b, a)).clamped();
}

Color makeGrey(double w, double a, bool srgb)
{
    return (srgb ? Color::srgb(w, w, w, a) : Color::grey(w, a)).clamped();
}

bool startsWith(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(s[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

// Halves away from zero; NaN gives 0 and anything past the int range its nearest end.
int roundToInt(double v)
{
    if (std::isnan(v))
        return 0;
    return int(std::clamp(std::round(v), double(std::numeric_limits<int>::min()),
                          double(std::numeric_limits<int>::max())));
}

// Alpha in percent is written by truncation; the epsilon keeps a value read as n/100 writing n
// again (0.29 * 100 is 28.999...).
int truncatedPercent(double a)
{
    return int(std::trunc(a * 100.0 + 1e-9));
}

QString fixed3(double v)
{
    return QString::number(v, 'f', 3);
}

// The kinds the host keeps, each as it reads whole: prefix, fields and closing brace.
bool readsWholeAsItsKind(std::string_view s)
{
    int i = 0;
    float f = 0;
    std::string c;
    const auto fields = [&](Scanner scan, std::string_view pattern) {
        // 'i' an integer, 'f' a decimal, 'c' one character, 'n' a symbol name, ',' a comma.
        for (const char field : pattern) {
            switch (field) {
            case 'i':
                scan.integer(i);
                break;
            case 'f':
                scan.real(f);
                break;
            case 'c':
                scan.character(c);
                break;
            case 'n':
                scan.name();
                break;
            default:
                scan.lit(std::string_view(&field, 1));
                break;
            }
        }
        return scan.lit("}").atEnd();
    };
    struct Kind
    {
        std::string_view prefix, pattern;
    };
    static constexpr Kind kinds[] = {
        {"sRGBByteColor:{", "i,i,i,i"},
        {"sRGBColor:{", "i,i,i,i"},
        {"GrayColor:{", "i,i"},
        {"CGColorRefsRGBColor:{", "i,i,i,i"},
        {"CharacterWhiteImage:{", "c,f,f"},
        {"CharacterRGBImage:{", "c,f,f,f,f"},
        {"SystemSymbolWhiteImage:{", "n,f,i,i,f"},
        {"CustomSymbolWhiteImage:{", "n,f,i,i,f"},
        {"SystemSymbolRGBImage:{", "n,f,i,i,f,f,f"},
        {"CustomSymbolRGBImage:{", "n,f,i,i,f,f,f"},
    };
    for (const Kind &k : kinds) {
        if (startsWith(s, k.prefix))
            return fields(Scanner(s.substr(k.prefix.size())), k.pattern) && c != ",";
    }
    return false;
}

// Runs `read` on the text as UTF-8 without its spaces, as the colour readers take it. A plain
// ASCII text, nearly every one, is copied to the stack rather than converted: every colour an
// apply reads or writes comes through here.
template<typename Read> auto withoutSpaces(const QString &text, Read &&read)
{
    std::array<char, 512> ascii;
    size_t length = 0;
    bool plain = text.size() <= qsizetype(ascii.size());
    for (qsizetype i = 0; plain && i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u >= 0x80)
            plain = false;
        else if (u != u' ')
            ascii[length++] = char(u);
    }
    if (plain)
        return read(std::string_view(ascii.data(), length));
    QString cleaned = text;
    cleaned.remove(QLatin1Char(' '));
    const QByteArray bytes = cleaned.toUtf8();
    return read(std::string_view(bytes.constData(), size_t(bytes.size())));
}

std::optional<Color> fromText(std::string_view s, bool srgb)
{
    if (startsWith(s, "sRGBByteColor:")) {
        int r = 0, g = 0, b = 0, a = 1;
        Scanner(s.substr(14)).lit("{").integer(r).lit(",").integer(g).lit(",").integer(b).lit(",").integer(a);
        return makeRgb(r / 255.0, g / 255.0, b / 255.0, a / 255.0, srgb);
    }
    if (startsWith(s, "rgba(")) {
        int r = 0, g = 0, b = 0;
        float a = 1.0f;
        Scanner(s.substr(5)).integer(r).lit(",").integer(g).lit(",").integer(b).lit(",").real(a);
        return makeRgb(r / 255.0, g / 255.0, b / 255.0, a, srgb);
    }
    if (startsWithNoCase(s, "sRGBColor:") || startsWith(s, "CGColorRefsRGBColor:")) {
        const size_t prefix = startsWithNoCase(s, "sRGBColor:") ? 10 : 20;
        int r = 0, g = 0, b = 0, a = 1;
        Scanner(s.substr(prefix))
            .lit("{")
            .integer(r)
            .lit(",")
            .integer(g)
            .lit(",")
            .integer(b)
            .lit(",")
            .integer(a);
        return makeRgb(r / 255.0, g / 255.0, b / 255.0, a / 100.0, srgb);
    }
    if (startsWith(s, "GrayColor:")) {
        int w = 0, a = 1;
        Scanner(s.substr(10)).lit("{").integer(w).lit(",").integer(a);
        return makeGrey(w / 255.0, a / 100.0, srgb);
    }
    if (startsWith(s, "CharacterWhiteImage:")) {
        std::string c;
        float size = 0, w = 0;
        Scanner(s.substr(20)).lit("{").character(c).lit(",").real(size).lit(",").real(w);
        return makeGrey(w, 1.0, srgb);
    }
    if (startsWith(s, "CharacterRGBImage:")) {
        // Read on the scale the writer uses (fractions 0-1, opaque), so a written value reads back.
        std::string c;
        float size = 0, r = 0, g = 0, b = 0;
        Scanner(s.substr(18))
            .lit("{")
            .character(c)
            .lit(",")
            .real(size)
            .lit(",")
            .real(r)
            .lit(",")
            .real(g)
            .lit(",")
            .real(b);
        return makeRgb(r, g, b, 1.0, srgb);
    }
    const bool whiteSymbol =
        startsWith(s, "SystemSymbolWhiteImage:") || startsWith(s, "CustomSymbolWhiteImage:");
    const bool rgbSymbol = startsWith(s, "SystemSymbolRGBImage:") || startsWith(s, "CustomSymbolRGBImage:");
    if (whiteSymbol || rgbSymbol) {
        float size = 0, r = 0, g = 0, b = 0;
        int i = 0, j = 0;
        Scanner scan(s);
        scan.skipPastFirstComma().real(size).lit(",").integer(i).lit(",").integer(j).lit(",").real(r);
        if (whiteSymbol)
            return makeGrey(r, 1.0, srgb);
        scan.lit(",").real(g).lit(",").real(b);
        return makeRgb(r, g, b, 1.0, srgb);
    }
    return std::nullopt;
}

} // namespace

namespace HexString {

bool isPrintableAndShort(const QString &text)
{
    // Nearly every text is plain ASCII, judged here without converting it: one byte a character,
    // printable from the space to the tilde.
    bool ascii = true;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80) {
            ascii = false;
            break;
        }
        if (u < 0x20 || u == 0x7F)
            return false;
    }
    if (ascii)
        return text.size() <= kMaxColorStringBytes;
    if (text.toUtf8().size() > kMaxColorStringBytes)
        return false;
    for (const uint ch : text.toUcs4()) {
        if (!QChar::isPrint(ch))
            return false;
    }
    return true;
}

bool isWholeColorString(const QString &colorString)
{
    return isPrintableAndShort(colorString) && withoutSpaces(colorString, readsWholeAsItsKind);
}

std::optional<Color> fromString(const QString &colorString, bool srgb)
{
    return withoutSpaces(colorString, [srgb](std::string_view s) { return fromText(s, srgb); });
}

std::optional<QString> toStringValue(const Color &color, const QString &replaced)
{
    std::optional<Color> c = color.toSRGB();
    if (!c)
        return std::nullopt;
    // The kinds hold components 0-1 (0-255, 0-100): anything else is brought into range.
    c = c->clamped();
    const int R = roundToInt(c->r * 255.0), G = roundToInt(c->g * 255.0), B = roundToInt(c->b * 255.0);
    const QByteArray old = replaced.toUtf8();
    const std::string_view s(old.constData(), size_t(old.size()));

    if (startsWith(s, "sRGBByteColor:"))
        return QStringLiteral("sRGBByteColor:{%1,%2,%3,%4}")
            .arg(R)
            .arg(G)
            .arg(B)
            .arg(roundToInt(c->a * 255.0));
    if (startsWith(s, "CGColorRefsRGBColor:"))
        return QStringLiteral("CGColorRefsRGBColor:{%1,%2,%3,%4}")
            .arg(R)
            .arg(G)
            .arg(B)
            .arg(truncatedPercent(c->a));
    if (startsWith(s, "CharacterWhiteImage:") || startsWith(s, "CharacterRGBImage:")) {
        std::string ch = " ";
        float size = 0;
        const size_t prefix = startsWith(s, "CharacterWhiteImage:") ? 20 : 18;
        Scanner(s.substr(prefix)).lit("{").character(ch).lit(",").real(size);
        return QStringLiteral("CharacterRGBImage:{%1,%2,%3,%4,%5}")
            .arg(QString::fromStdString(ch), fixed3(size), fixed3(c->r), fixed3(c->g), fixed3(c->b));
    }
    const bool systemWhite = startsWith(s, "SystemSymbolWhiteImage:");
    if (systemWhite || startsWith(s, "CustomSymbolWhiteImage:")) {
        std::string name;
        float size = 0;
        int i = 0, j = 0;
        Scanner(s.substr(23))
            .lit("{")
            .untilComma(name)
            .lit(",")
            .real(size)
            .lit(",")
            .integer(i)
            .lit(",")
            .integer(j);
        return QStringLiteral("%1{%2,%3,%4,%5,%6,%7,%8}")
            .arg(systemWhite ? QStringLiteral("SystemSymbolRGBImage:")
                             : QStringLiteral("CustomSymbolRGBImage:"),
                 QString::fromUtf8(name.data(), qsizetype(name.size())), fixed3(size), QString::number(i),
                 QString::number(j), fixed3(c->r), fixed3(c->g), fixed3(c->b));
    }
    if (startsWith(s, "SystemSymbolRGBImage:") || startsWith(s, "CustomSymbolRGBImage:")) {
        // The first field holds the kind, the brace and the name, so the kind is kept.
        std::string head;
        float size = 0;
        int i = 0, j = 0;
        Scanner(s).untilComma(head).lit(",").real(size).lit(",").integer(i).lit(",").integer(j);
        return QStringLiteral("%1,%2,%3,%4,%5,%6,%7}")
            .arg(QString::fromUtf8(head.data(), qsizetype(head.size())), fixed3(size), QString::number(i),
                 QString::number(j), fixed3(c->r), fixed3(c->g), fixed3(c->b));
    }
    return QStringLiteral("sRGBColor:{%1,%2,%3,%4}").arg(R).arg(G).arg(B).arg(truncatedPercent(c->a));
}

double colorComponentFrom(const QString &text, int start, int length)
{
    const QString sub = text.mid(start, length);
    const QString full = length == 2 ? sub : sub + sub;
    int value = 0;
    for (const QChar ch : full) {
        const int d = QChar(ch).isDigit()                                  ? ch.unicode() - u'0'
                      : (ch >= QLatin1Char('A') && ch <= QLatin1Char('F')) ? ch.unicode() - u'A' + 10
                      : (ch >= QLatin1Char('a') && ch <= QLatin1Char('f')) ? ch.unicode() - u'a' + 10
                                                                           : -1;
        if (d < 0 || d > 15)
            break; // the scan stops at the first non-hex digit
        value = value * 16 + d;
    }
    return value / 255.0;
}

namespace {

// Hex digits only, after at most one leading '#': the usual text (the colour list reads hundreds on
// every colour edit), read without the copies below, which give the same for it. None for any
// other text, which the general reading takes.
std::optional<Color> plainHexColor(QStringView text)
{
    if (text.startsWith(u'#'))
        text = text.mid(1);
    const qsizetype n = text.size();
    if (n != 3 && n != 4 && n != 6 && n != 8)
        return std::nullopt;
    int digits[8];
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        digits[i] = c >= u'0' && c <= u'9'   ? c - u'0'
                    : c >= u'A' && c <= u'F' ? c - u'A' + 10
                    : c >= u'a' && c <= u'f' ? c - u'a' + 10
                                             : -1;
        if (digits[i] < 0)
            return std::nullopt;
    }
    // A one-digit component stands for the digit twice.
    const auto component = [&](int i) {
        return (n < 6 ? digits[i] * 17 : digits[2 * i] * 16 + digits[2 * i + 1]) / 255.0;
    };
    return n == 3 || n == 6 ? Color::srgb(component(0), component(1), component(2), 1)
                            : Color::srgb(component(1), component(2), component(3), component(0));
}

} // namespace

std::optional<Color> colorWithHexString(const QString &hex)
{
    if (const std::optional<Color> plain = plainHexColor(hex))
        return plain;
    QString s = hex;
    s.remove(QLatin1Char('#'));
    s = s.toUpper();
    double r = 0, g = 0, b = 0, a = 1;
    switch (s.size()) {
    case 3:
        r = colorComponentFrom(s, 0, 1), g = colorComponentFrom(s, 1, 1), b = colorComponentFrom(s, 2, 1);
        break;
    case 4:
        a = colorComponentFrom(s, 0, 1), r = colorComponentFrom(s, 1, 1), g = colorComponentFrom(s, 2, 1);
        b = colorComponentFrom(s, 3, 1);
        break;
    case 6:
        r = colorComponentFrom(s, 0, 2), g = colorComponentFrom(s, 2, 2), b = colorComponentFrom(s, 4, 2);
        break;
    case 8:
        a = colorComponentFrom(s, 0, 2), r = colorComponentFrom(s, 2, 2), g = colorComponentFrom(s, 4, 2);
        b = colorComponentFrom(s, 6, 2);
        break;
    default:
        return std::nullopt;
    }
    return Color::srgb(r, g, b, a);
}

namespace {
// Each component as two upper-case hex digits of its 0-255 value, rounded and clamped.
void writeHexDigits(std::initializer_list<double> components, char *out)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (const double component : components) {
        const int v = std::clamp(roundToInt(component * 255.0), 0, 255);
        *out++ = kDigits[v >> 4];
        *out++ = kDigits[v & 15];
    }
}

// The same as one text, made in one allocation (the previews ask for hundreds at a time).
QString hexDigits(std::initializer_list<double> components)
{
    char digits[8];
    Q_ASSERT(components.size() <= 4);
    writeHexDigits(components, digits);
    return QString::fromLatin1(digits, qsizetype(components.size()) * 2);
}
} // namespace

std::optional<QString> hexadecimalValueOfAnNSColor(const Color &color)
{
    const auto c = color.toSRGB();
    if (!c)
        return std::nullopt;
    return hexDigits({c->r, c->g, c->b});
}

std::optional<std::array<char, 6>> hexadecimalDigitsOfAnNSColor(const Color &color)
{
    const auto c = color.toSRGB();
    if (!c)
        return std::nullopt;
    std::array<char, 6> digits;
    writeHexDigits({c->r, c->g, c->b}, digits.data());
    return digits;
}

std::optional<QString> hexadecimalValueOfAnNSColorWithAlphaChannel(const Color &color)
{
    const auto c = color.toSRGB();
    if (!c)
        return std::nullopt;
    return hexDigits({c->a, c->r, c->g, c->b});
}

std::optional<QString> getRGBAHexadecimalValue(const Color &color)
{
    const auto c = color.toSRGB();
    if (!c)
        return std::nullopt;
    return hexDigits({c->r, c->g, c->b, c->a});
}

std::array<Color, 2> controlAlternatingRowBackgroundColors()
{
    // Single-precision constants, as the table colours were always defined.
    return {Color::calibrated(double(0.18f), double(0.184f), double(0.192f), 1.0),
            Color::calibrated(double(0.173f), double(0.173f), double(0.173f), 1.0)};
}

} // namespace HexString
