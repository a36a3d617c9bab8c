#include "plistplainxml.h"

#include <QStringDecoder>
#include <charconv>
#include <cstring>

namespace plist::detail {

namespace {

// A forward reader over the bytes that knows only the elements a plain property list is written with.
class Scanner
{
public:
    explicit Scanner(const QByteArray &bytes) : m_at(bytes.constData()), m_end(m_at + bytes.size()) {}

    bool atEnd() const { return m_at == m_end; }

    void skipBlank()
    {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\t' || *m_at == '\n'))
            ++m_at;
    }

    bool take(QLatin1StringView literal)
    {
        if (m_end - m_at < literal.size() || std::memcmp(m_at, literal.data(), size_t(literal.size())) != 0)
            return false;
        m_at += literal.size();
        return true;
    }

    // Up to and past `end`, with no '<' or '[' on the way (no internal subset, no nested markup).
    bool skipPast(char end)
    {
        while (m_at != m_end && *m_at != end) {
            if (*m_at == '<' || *m_at == '[')
                return false;
            ++m_at;
        }
        if (m_at == m_end)
            return false;
        ++m_at;
        return true;
    }

    // The bytes up to the next '<', as they stand; none at the end of the bytes.
    std::optional<QByteArrayView> rawText()
    {
        const char *from = m_at;
        while (m_at != m_end && *m_at != '<')
            ++m_at;
        if (m_at == m_end)
            return std::nullopt;
        return QByteArrayView(from, m_at - from);
    }

    // The text up to the next '<', its five predefined and numeric references decoded; none for
    // anything else (another reference, text that is not UTF-8, a character XML does not allow).
    std::optional<QString> text()
    {
        const std::optional<QByteArrayView> bytes = rawText();
        if (!bytes)
            return std::nullopt;
        const QByteArrayView raw = *bytes;
        bool ascii = true;
        for (const char b : raw) {
            const auto u = static_cast<unsigned char>(b);
            if (u < 0x20 && b != '\t' && b != '\n')
                return std::nullopt;
            ascii = ascii && u < 0x80;
        }
        // Nearly every key and value is ASCII, which needs no decoder.
        QString decoded;
        if (ascii) {
            decoded = QString::fromLatin1(raw);
        } else {
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            decoded = utf8(raw);
            if (utf8.hasError())
                return std::nullopt;
        }
        if (!decoded.contains(u'&'))
            return decoded;
        return unescaped(decoded);
    }

private:
    static std::optional<QString> unescaped(const QString &s)
    {
        QString out;
        out.reserve(s.size());
        for (qsizetype i = 0; i < s.size(); ++i) {
            if (s[i] != u'&') {
                out += s[i];
                continue;
            }
            const qsizetype semi = s.indexOf(u';', i);
            if (semi < 0)
                return std::nullopt;
            const QStringView name = QStringView(s).mid(i + 1, semi - i - 1);
            i = semi;
            if (name == u"lt")
                out += u'<';
            else if (name == u"gt")
                out += u'>';
            else if (name == u"amp")
                out += u'&';
            else if (name == u"quot")
                out += u'"';
            else if (name == u"apos")
                out += u'\'';
            else if (!appendCharacter(name, out))
                return std::nullopt;
        }
        return out;
    }

    // A numeric reference ("#65", "#x41") to a character XML allows.
    static bool appendCharacter(QStringView name, QString &out)
    {
        if (!name.startsWith(u'#') || name.size() < 2)
            return false;
        bool ok = false;
        const uint code = name[1] == u'x' ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
        const bool allowed = code == 0x9 || code == 0xA || (code >= 0x20 && code <= 0xD7FF) ||
                             (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
        if (!ok || !allowed)
            return false;
        const char32_t c = code;
        out += QString::fromUcs4(&c, 1);
        return true;
    }

    const char *m_at;
    const char *m_end;
};

// "<?xml ...?>" and "<!DOCTYPE ...>" (with no internal subset), each optional, then "<plist ...>".
bool readProlog(Scanner &in)
{
    in.skipBlank();
    if (in.take(QLatin1StringView("<?xml"))) {
        // Another encoding than UTF-8 is left to libplist; the declaration's text holds no '>' else.
        if (!in.take(QLatin1StringView(" version=\"1.0\" encoding=\"UTF-8\"?>")) &&
            !in.take(QLatin1StringView(" version=\"1.0\"?>")))
            return false;
        in.skipBlank();
    }
    if (in.take(QLatin1StringView("<!DOCTYPE"))) {
        if (!in.skipPast('>'))
            return false;
        in.skipBlank();
    }
    if (!in.take(QLatin1StringView("<plist")))
        return false;
    if (!in.take(QLatin1StringView(">")) && !(in.take(QLatin1StringView(" ")) && in.skipPast('>')))
        return false;
    in.skipBlank();
    return true;
}

// A dictionary's "<key>...</key>".
std::optional<QString> key(Scanner &in)
{
    in.skipBlank();
    if (!in.take(QLatin1StringView("<key>")))
        return std::nullopt;
    std::optional<QString> text = in.text();
    if (!text || !in.take(QLatin1StringView("</key>")))
        return std::nullopt;
    return text;
}

// Far deeper than any file this reader is for; deeper ones go to libplist, which has its own limit.
constexpr int kMaxDepth = 64;

// Decimal integers as written, in the signed 64-bit range; libplist reads others (octal, hex,
// blanks, a plus sign, the unsigned range) its own way.
std::optional<PlistValue> integer(QByteArrayView text)
{
    const qsizetype digits = text.startsWith('-') ? 1 : 0;
    if (text.size() == digits || (text[digits] == '0' && text.size() > digits + 1))
        return std::nullopt;
    qint64 value = 0;
    const auto [end, error] = std::from_chars(text.begin(), text.end(), value);
    if (error != std::errc() || end != text.end())
        return std::nullopt;
    return PlistValue(value);
}

// Reals as written: digits, an optional fraction and an optional exponent. Read to the nearest
// double, as libplist reads them.
std::optional<PlistValue> real(QByteArrayView text)
{
    const char *at = text.begin();
    const char *const end = text.end();
    const auto digits = [&] {
        const char *from = at;
        while (at != end && *at >= '0' && *at <= '9')
            ++at;
        return at != from;
    };
    if (at != end && *at == '-')
        ++at;
    if (!digits())
        return std::nullopt;
    if (at != end && *at == '.') {
        ++at;
        if (!digits())
            return std::nullopt;
    }
    if (at != end && (*at == 'e' || *at == 'E')) {
        ++at;
        if (at != end && (*at == '+' || *at == '-'))
            ++at;
        if (!digits())
            return std::nullopt;
    }
    double value = 0;
    const auto [read, error] = std::from_chars(text.begin(), end, value);
    if (at != end || error != std::errc() || read != end)
        return std::nullopt;
    return PlistValue(value);
}

std::optional<PlistValue> value(Scanner &in, int depth);

std::optional<PlistValue> dictionary(Scanner &in, int depth)
{
    PlistDict dict;
    for (;;) {
        in.skipBlank();
        if (in.take(QLatin1StringView("</dict>")))
            return PlistValue(std::move(dict));
        std::optional<QString> name = key(in);
        if (!name)
            return std::nullopt;
        std::optional<PlistValue> item = value(in, depth + 1);
        if (!item)
            return std::nullopt;
        dict.insert(*name, std::move(*item)); // a repeated key: the last wins, as in libplist
    }
}

std::optional<PlistValue> array(Scanner &in, int depth)
{
    PlistArray items;
    for (;;) {
        in.skipBlank();
        if (in.take(QLatin1StringView("</array>")))
            return PlistValue(std::move(items));
        std::optional<PlistValue> item = value(in, depth + 1);
        if (!item)
            return std::nullopt;
        items.append(std::move(*item));
    }
}

std::optional<PlistValue> value(Scanner &in, int depth)
{
    if (depth > kMaxDepth)
        return std::nullopt;
    in.skipBlank();
    if (in.take(QLatin1StringView("<string>"))) {
        std::optional<QString> text = in.text();
        if (!text || !in.take(QLatin1StringView("</string>")))
            return std::nullopt;
        return PlistValue(std::move(*text));
    }
    if (in.take(QLatin1StringView("<string/>")))
        return PlistValue(QString());
    if (in.take(QLatin1StringView("<dict>")))
        return dictionary(in, depth);
    if (in.take(QLatin1StringView("<dict/>")))
        return PlistValue(PlistDict());
    if (in.take(QLatin1StringView("<array>")))
        return array(in, depth);
    if (in.take(QLatin1StringView("<array/>")))
        return PlistValue(PlistArray());
    if (in.take(QLatin1StringView("<true/>")))
        return PlistValue(true);
    if (in.take(QLatin1StringView("<false/>")))
        return PlistValue(false);
    const bool isInteger = in.take(QLatin1StringView("<integer>"));
    if (!isInteger && !in.take(QLatin1StringView("<real>")))
        return std::nullopt;
    const std::optional<QByteArrayView> text = in.rawText();
    if (!text || !in.take(isInteger ? QLatin1StringView("</integer>") : QLatin1StringView("</real>")))
        return std::nullopt;
    return isInteger ? integer(*text) : real(*text);
}

} // namespace

std::optional<PlistValue> parsePlainXml(const QByteArray &bytes)
{
    Scanner in(bytes);
    if (!readProlog(in))
        return std::nullopt;
    std::optional<PlistValue> root = value(in, 0);
    if (!root)
        return std::nullopt;
    in.skipBlank();
    if (!in.take(QLatin1StringView("</plist>")))
        return std::nullopt;
    in.skipBlank();
    if (!in.atEnd())
        return std::nullopt;
    return root;
}

} // namespace plist::detail
