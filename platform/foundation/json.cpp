/*
 * Turns JSON text into a tree of PlistValue and such a tree back into text. Reading drops a UTF-8
 * byte order mark, refuses text with too many values by a quick count, then runs a
 * recursive-descent parser in which a failure at any depth fails the whole text. The containers
 * being read gather their members on stacks shared by all nesting levels, and plain object keys
 * are kept in a cache whose views point into the text. Writing walks the tree recursively and
 * appends UTF-8 to a single buffer.
 */
#include "json.h"

#include "logging.h"

#include <QHash>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Each reader starts with m_p on the first character of its construct and, on success, leaves it
// just past the last one. A failure does not restore the position, so callers must give up rather
// than try another reading.
class Parser
{
public:
    Parser(const QByteArray &text, const json::ParseOptions &options)
        : m_p(text.constData()), m_end(text.constData() + text.size()), m_options(options)
    {}

    std::optional<PlistValue> document()
    {
        skipSpace();
        auto v = value(0);
        skipSpace();
        // Anything but white space after the value fails the text, so "1 2" is refused rather than
        // read as 1.
        if (!v || m_p != m_end)
            return std::nullopt;
        return v;
    }

private:
    void skipSpace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
            ++m_p;
    }

    bool literal(const char *word)
    {
        const size_t n = strlen(word);
        // What follows the word is not looked at: "trueish" matches here and leaves "ish", which
        // the caller then refuses as neither a separator, a closing bracket nor the end.
        if (size_t(m_end - m_p) < n || memcmp(m_p, word, n) != 0)
            return false;
        m_p += n;
        return true;
    }

    std::optional<PlistValue> value(int depth)
    {
        // The outermost value has depth 0. With maxDepth 1, "[[]]" is accepted, but "[[1]]" is
        // refused because its 1 is at depth 2. The depth limit also bounds the recursion and so
        // the call stack, and the end test must come before *m_p is read below.
        if (depth > m_options.maxDepth || m_p >= m_end || ++m_values > m_options.maxValues)
            return std::nullopt;
        switch (*m_p) {
        case '{':
            return object(depth);
        case '[':
            return array(depth);
        case '"': {
            auto s = string();
            if (!s)
                return std::nullopt;
            return PlistValue(*s);
        }
        case 't':
            return literal("true") ? std::optional<PlistValue>(PlistValue(true)) : std::nullopt;
        case 'f':
            return literal("false") ? std::optional<PlistValue>(PlistValue(false)) : std::nullopt;
        case 'n':
            return literal("null") ? std::optional<PlistValue>(PlistValue()) : std::nullopt;
        default:
            // Any other character lands here too, and fails there for want of a digit.
            return number();
        }
    }

    // The members of the objects and arrays being read, nested ones after their parents': each
    // container is made once at its end with its exact size, instead of growing member by member.
    template<typename T> class Pending
    {
    public:
        // In [1,[2,3]] the inner array starts with base 1, as the 1 is already stacked. It adds 2
        // and 3, and its end cuts the stack back to one item before the outer array adds the
        // finished inner one.
        explicit Pending(std::vector<T> &stack) : m_stack(stack), m_base(stack.size()) {}
        // Runs on the failing returns as well. It is right only while lifetimes nest strictly, the
        // inner container ending before the outer one adds again.
        ~Pending() { m_stack.resize(m_base); }
        Pending(const Pending &) = delete;
        Pending &operator=(const Pending &) = delete;
        void add(T item) { m_stack.push_back(std::move(item)); }
        qsizetype size() const { return qsizetype(m_stack.size() - m_base); }
        // Worked out from an index each time: a nested container pushes to the same vector, which
        // may move its storage and invalidate a kept iterator.
        auto begin() { return m_stack.begin() + std::ptrdiff_t(m_base); }
        auto end() { return m_stack.end(); }

    private:
        std::vector<T> &m_stack;
        size_t m_base;
    };

    std::optional<PlistValue> object(int depth)
    {
        ++m_p; // '{'
        Pending<PlistDict::Entry> members(m_members);
        skipSpace();
        if (m_p < m_end && *m_p == '}') {
            ++m_p;
            return PlistValue(PlistDict());
        }
        for (;;) {
            skipSpace();
            // Also reached after a comma, so a trailing one as in {"a":1,} is refused.
            if (m_p >= m_end || *m_p != '"')
                return std::nullopt;
            // Keys are read directly and not through value(), so they do not count towards
            // maxValues.
            auto key = string(true);
            if (!key)
                return std::nullopt;
            skipSpace();
            if (m_p >= m_end || *m_p != ':')
                return std::nullopt;
            ++m_p;
            skipSpace();
            auto v = value(depth + 1);
            if (!v)
                return std::nullopt;
            members.add({std::move(*key), std::move(*v)});
            skipSpace();
            if (m_p >= m_end)
                return std::nullopt;
            if (*m_p == ',') {
                ++m_p;
                continue;
            }
            if (*m_p == '}') {
                ++m_p;
                PlistDict out;
                out.reserve(members.size());
                for (PlistDict::Entry &member : members)
                    out.insert(member.first, std::move(member.second)); // a repeated key: the last wins
                return PlistValue(std::move(out));
            }
            return std::nullopt;
        }
    }

    std::optional<PlistValue> array(int depth)
    {
        ++m_p; // '['
        Pending<PlistValue> items(m_items);
        skipSpace();
        if (m_p < m_end && *m_p == ']') {
            ++m_p;
            return PlistValue(PlistArray());
        }
        for (;;) {
            skipSpace();
            // After a trailing comma, as in [1,], value() meets the ']' and fails.
            auto v = value(depth + 1);
            if (!v)
                return std::nullopt;
            items.add(std::move(*v));
            skipSpace();
            if (m_p >= m_end)
                return std::nullopt;
            if (*m_p == ',') {
                ++m_p;
                continue;
            }
            if (*m_p == ']') {
                ++m_p;
                PlistArray out;
                out.reserve(items.size());
                for (PlistValue &item : items)
                    out.append(std::move(item));
                return PlistValue(std::move(out));
            }
            return std::nullopt;
        }
    }

    static int hexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Moves past the digits only when all four are valid. For 00e9 the value grows 0, 0, 14, 233.
    bool hex4(char16_t &out)
    {
        if (m_end - m_p < 4)
            return false;
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = hexDigit(m_p[i]);
            if (d < 0)
                return false;
            v = v * 16 + unsigned(d);
        }
        m_p += 4;
        out = char16_t(v);
        return true;
    }

    // An object's keys are few and repeat in every object: each plain one is made once per text.
    std::optional<QString> string(bool key = false)
    {
        ++m_p; // opening quote
        QByteArray utf8;
        QString out;
        auto flush = [&] {
            if (!utf8.isEmpty()) {
                out += QString::fromUtf8(utf8);
                utf8.clear();
            }
        };
        while (m_p < m_end) {
            // A run of plain characters is taken whole; a string without escapes, the usual
            // case, becomes its text in one conversion.
            const char *run = m_p;
            // The cast matters where char is signed: bytes of 0x80 and above would be negative
            // there and be taken for control characters.
            while (m_p < m_end && *m_p != '"' && *m_p != '\\' && static_cast<unsigned char>(*m_p) >= 0x20)
                ++m_p;
            if (m_p > run) {
                // Only when nothing was gathered before this run is it the whole string. A key
                // with an escape misses this path and so is not cached.
                if (m_p < m_end && *m_p == '"' && utf8.isEmpty() && out.isEmpty()) {
                    ++m_p;
                    // m_p already stands past the closing quote, hence the - 1.
                    const QByteArrayView text(run, m_p - 1 - run);
                    if (!key)
                        return QString::fromUtf8(text);
                    auto known = m_keys.constFind(text);
                    if (known == m_keys.cend())
                        known = m_keys.insert(text, QString::fromUtf8(text));
                    return *known;
                }
                utf8.append(run, m_p - run);
                continue;
            }
            // The run was empty, so this is a quote, a backslash or a control character. Control
            // characters must come escaped, which leaves the backslash for the switch.
            const char c = *m_p++;
            if (c == '"') {
                flush();
                return out;
            }
            if (static_cast<unsigned char>(c) < 0x20)
                return std::nullopt;
            if (m_p >= m_end)
                return std::nullopt;
            const char e = *m_p++;
            switch (e) {
            case '"':
                utf8.append('"');
                break;
            case '\\':
                utf8.append('\\');
                break;
            case '/':
                utf8.append('/');
                break;
            case 'b':
                utf8.append('\b');
                break;
            case 'f':
                utf8.append('\f');
                break;
            case 'n':
                utf8.append('\n');
                break;
            case 'r':
                utf8.append('\r');
                break;
            case 't':
                utf8.append('\t');
                break;
            case 'u': {
                char16_t unit = 0;
                if (!hex4(unit))
                    return std::nullopt;
                flush();
                out += QChar(unit);
                break;
            }
            default:
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

    // The scan settles the form first: an optional minus, digits, then a fraction and an exponent
    // that each need at least one digit. Only that stretch is converted, so "1." and "1e" fail
    // here.
    std::optional<PlistValue> number()
    {
        const char *start = m_p;
        bool real = false;
        if (m_p < m_end && *m_p == '-')
            ++m_p;
        const char *digits = m_p;
        while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
            ++m_p;
        if (m_p == digits)
            return std::nullopt;
        if (m_p < m_end && *m_p == '.') {
            real = true;
            ++m_p;
            const char *frac = m_p;
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
            if (m_p == frac)
                return std::nullopt;
        }
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            real = true;
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            const char *exp = m_p;
            while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
            if (m_p == exp)
                return std::nullopt;
        }
        const QByteArray text(start, m_p - start);
        // An integer too large for 64 bits falls through and becomes a real: 9223372036854775808,
        // one past the largest, is read as a double.
        if (!real) {
            bool ok = false;
            const qint64 v = text.toLongLong(&ok);
            if (ok)
                return PlistValue(v);
        }
        bool ok = false;
        const double d = text.toDouble(&ok);
        // A number too large for a double, such as 1e999, is reported as not ok but comes back
        // infinite, and is accepted as that.
        if (!ok && !std::isinf(d))
            return std::nullopt;
        return PlistValue(d);
    }

    const char *m_p;
    const char *m_end;
    const json::ParseOptions m_options;
    // Runs over the whole text, not per container.
    qsizetype m_values = 0;
    std::vector<PlistDict::Entry> m_members;
    std::vector<PlistValue> m_items;
    QHash<QByteArrayView, QString> m_keys; // views into the text, which outlives the parser
};

// The number of values in well-formed text, counted without building any: tokens that start a
// value, less the object keys (one per ':'). Lets a value bomb be refused before it takes memory.
qsizetype countValues(const QByteArray &text)
{
    // {"a":[1,true]} counts 1 for the brace, 1 for "a", less 1 for the colon, then 1 each for the
    // bracket, the 1 and true: 4 values.
    qsizetype values = 0;
    const char *p = text.constData();
    const char *const end = p + text.size();
    while (p < end) {
        const char c = *p++;
        if (c == '"') {
            ++values;
            // Most of a theme's bytes are inside strings, nearly none with an escape: the
            // closing quote is looked for whole, and the walk below taken only past a backslash.
            const char *close = static_cast<const char *>(std::memchr(p, '"', size_t(end - p)));
            if (close && !std::memchr(p, '\\', size_t(close - p))) {
                p = close + 1;
                continue;
            }
            // A backslash takes the next byte with it, so \" does not end the string. The length
            // test keeps p from passing the end when the backslash is the last byte.
            while (p < end && *p != '"')
                p += (*p == '\\' && end - p > 1) ? 2 : 1;
            if (p < end)
                ++p;
        } else if (c == ':') {
            --values;
        } else if (c == '{' || c == '[') {
            ++values;
        } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '-') {
            ++values; // a number or a literal: one run of word characters
            while (p < end &&
                   (std::isalnum(static_cast<unsigned char>(*p)) || *p == '.' || *p == '+' || *p == '-'))
                ++p;
        }
    }
    return values;
}

// UTF-8 of a run of UTF-16 code units that need no escape, written in place. A surrogate pair is
// one character; a lone surrogate becomes '?', as QString::toUtf8 writes it.
void appendUtf8(QByteArray &out, const char16_t *p, const char16_t *end)
{
    if (p == end)
        return;
    const qsizetype start = out.size();
    // A surrogate pair needs four bytes for its two units, within the six set aside. The surplus
    // is cut off at the end.
    out.resize(start + 3 * (end - p)); // no code unit takes more than three bytes
    char *o = out.data() + start;
    while (p < end) {
        const char16_t c = *p++;
        if (c < 0x80) {
            *o++ = char(c);
        } else if (c < 0x800) {
            *o++ = char(0xC0 | (c >> 6));
            *o++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p)) {
            // D83D DE00 gives U+1F600, written as F0 9F 98 80.
            const char32_t u = QChar::surrogateToUcs4(c, *p++);
            *o++ = char(0xF0 | (u >> 18));
            *o++ = char(0x80 | ((u >> 12) & 0x3F));
            *o++ = char(0x80 | ((u >> 6) & 0x3F));
            *o++ = char(0x80 | (u & 0x3F));
        } else if (QChar::isSurrogate(c)) {
            *o++ = '?';
        } else {
            *o++ = char(0xE0 | (c >> 12));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
            *o++ = char(0x80 | (c & 0x3F));
        }
    }
    out.truncate(o - out.constData());
}

void writeString(QByteArray &out, const QString &s)
{
    out.append('"');
    const char16_t *p = reinterpret_cast<const char16_t *>(s.utf16());
    const char16_t *const end = p + s.size();
    const char16_t *run = p; // start of the characters that need no escape
    for (; p < end; ++p) {
        const char16_t c = *p;
        // Characters outside ASCII are not escaped but written as UTF-8.
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        appendUtf8(out, run, p);
        run = p + 1;
        switch (c) {
        case '"':
            out.append("\\\"", 2);
            break;
        case '\\':
            out.append("\\\\", 2);
            break;
        case '\n':
            out.append("\\n", 2);
            break;
        case '\r':
            out.append("\\r", 2);
            break;
        case '\t':
            out.append("\\t", 2);
            break;
        case '\b':
            out.append("\\b", 2);
            break;
        case '\f':
            out.append("\\f", 2);
            break;
        default: {
            char buf[8];
            const int n = snprintf(buf, sizeof buf, "\\u%04x", unsigned(c));
            out.append(buf, n);
        }
        }
    }
    // The rest after the last escape, or the whole string when there was none.
    appendUtf8(out, run, end);
    out.append('"');
}

void indent(QByteArray &out, bool pretty, int depth)
{
    if (!pretty)
        return;
    out.append('\n');
    out.append(QByteArray(depth * 2, ' '));
}

void writeValue(QByteArray &out, const PlistValue &v, bool pretty, int depth)
{
    switch (v.type()) {
    case PlistValue::Type::Null:
        out.append("null");
        break;
    case PlistValue::Type::Boolean:
        out.append(v.toBool() ? "true" : "false");
        break;
    case PlistValue::Type::Integer: {
        char buf[24];
        // to_chars writes no NUL, so the length comes from the returned pointer. The longest
        // 64-bit value takes 20 characters with its sign.
        const auto written = std::to_chars(buf, buf + sizeof buf, v.toInteger());
        out.append(buf, written.ptr - buf);
        break;
    }
    case PlistValue::Type::Real: {
        const double d = v.toDouble();
        if (!std::isfinite(d)) {
            out.append("null"); // JSON has no infinities
            break;
        }
        QByteArray text = QByteArray::number(d, 'g', 17);
        // Shortest text that reads back exactly.
        for (int prec = 1; prec <= 17; ++prec) {
            const QByteArray t = QByteArray::number(d, 'g', prec);
            // Seventeen significant digits are enough for any finite double, while 0.1 already
            // reads back from one digit.
            if (t.toDouble() == d) {
                text = t;
                break;
            }
        }
        // Keeps the type across a round trip: 3.0 comes out of the loop as "3", which would be
        // read back as an integer.
        if (!text.contains('.') && !text.contains('e') && !text.contains("inf") && !text.contains("nan"))
            text.append(".0");
        out.append(text);
        break;
    }
    case PlistValue::Type::String:
        writeString(out, v.toString());
        break;
    case PlistValue::Type::Data:
        // Data, like a date below, comes back from parse() as a plain string, since the parser
        // makes neither type.
        writeString(out, QString::fromLatin1(v.toData().toBase64()));
        break;
    case PlistValue::Type::Date:
        writeString(out, v.toDate().toUTC().toString(Qt::ISODate));
        break;
    case PlistValue::Type::Array: {
        const PlistArray &a = v.toArray();
        out.append('[');
        bool first = true;
        for (const PlistValue &item : a) {
            if (!first)
                out.append(',');
            first = false;
            indent(out, pretty, depth + 1);
            writeValue(out, item, pretty, depth + 1);
        }
        // An empty container stays "[]" on one line even when pretty.
        if (!a.isEmpty())
            indent(out, pretty, depth);
        out.append(']');
        break;
    }
    case PlistValue::Type::Dictionary: {
        const PlistDict &dct = v.toDict();
        out.append('{');
        bool first = true;
        for (const auto &[k, item] : dct) {
            if (!first)
                out.append(',');
            first = false;
            indent(out, pretty, depth + 1);
            writeString(out, k);
            out.append(pretty ? " : " : ":");
            writeValue(out, item, pretty, depth + 1);
        }
        if (!dct.isEmpty())
            indent(out, pretty, depth);
        out.append('}');
        break;
    }
    }
}

} // namespace

namespace json {

std::optional<PlistValue> parse(const QByteArray &text, ParseOptions options)
{
    // `body` must live until document() returns, as the parser holds pointers into it. Removing
    // the mark changes this copy and not the caller's text.
    QByteArray body = text;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    // A count equal to the limit passes, as it does in the parser. Only this refusal is logged
    // here; malformed text just gives none.
    if (countValues(body) > options.maxValues) {
        qCWarning(lcFoundation) << "JSON refused: more than" << options.maxValues << "values";
        return std::nullopt;
    }
    // The parser counts as well: the count above is exact only for well-formed text.
    return Parser(body, options).document();
}

QByteArray serialize(const PlistValue &value, bool pretty)
{
    QByteArray out;
    writeValue(out, value, pretty, 0);
    return out;
}

} // namespace json
