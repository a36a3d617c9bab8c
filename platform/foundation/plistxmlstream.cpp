/*
 * Appends property-list XML to one string as the calls come in, with a stack of open containers
 * giving the indentation and checking the nesting. Whatever the text cannot carry sets a flag that
 * is not reset; later calls may go on writing, but finish() then returns nothing. Containers are
 * opened and closed in pairs, a key comes before its value in a dictionary, and finish() is the
 * last call, as it appends the closing tag.
 */
#include "plistxmlstream.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace plist {

XmlStream::XmlStream()
{
    m_out.reserve(4096);
    put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n");
}

// One tab per open container. An opening line is indented before its container is pushed and a
// closing line after it is popped, so the two line up.
void XmlStream::indent()
{
    m_out.append(m_open.size(), '\t');
}

void XmlStream::topValue()
{
    if (m_open.empty()) {
        // Reads the flag before setting it: the first value at the top passes, a second one spoils
        // the text. Inside a container nothing is counted.
        m_spoilt = m_spoilt || m_wroteTop;
        m_wroteTop = true;
    }
}

// Call it after the opening line is written, since the present end of the text is recorded as the
// start of the contents.
void XmlStream::opened(Kind kind, size_t line)
{
    m_open.push_back({kind, line, m_out.size()});
}

bool XmlStream::closedEmpty(Kind kind)
{
    // On a mismatch the stack stays as it is. The caller still writes a closing tag, which does
    // not matter in a spoilt text.
    if (m_open.empty() || m_open.back().kind != kind) {
        m_spoilt = true;
        return false;
    }
    const Open o = m_open.back();
    m_open.pop_back();
    // Nothing was added since opening. With one tab, an array opened at offset 100 has its
    // contents at 109; if the text still ends there, it is cut back to 100 and the caller writes
    // the short form.
    const bool empty = m_out.size() == o.contents;
    if (empty)
        m_out.resize(o.line);
    indent();
    return empty;
}

void XmlStream::beginDict()
{
    topValue();
    // Taken before the indentation, so that cutting back to it removes the tabs as well.
    const size_t line = m_out.size();
    indent();
    put("<dict>\n");
    opened(Kind::Dict, line);
}

void XmlStream::endDict()
{
    if (closedEmpty(Kind::Dict))
        put("<dict/>\n");
    else
        put("</dict>\n");
}

void XmlStream::beginArray()
{
    topValue();
    const size_t line = m_out.size();
    indent();
    put("<array>\n");
    opened(Kind::Array, line);
}

void XmlStream::endArray()
{
    if (closedEmpty(Kind::Array))
        put("<array/>\n");
    else
        put("</array>\n");
}

// Only the three characters libplist escapes; the rest goes as UTF-8.
void XmlStream::text(QStringView s, Surrogates surrogates)
{
    // Counts how much escaping lengthens the text: an ampersand becomes five characters, 4 more,
    // and an angle bracket four, 3 more. So "a<b" needs 3 + 3 = 6.
    size_t extra = 0;
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u == 0) {
            m_spoilt = true; // the format's text cannot carry it
            return;
        }
        if (u >= 0x80) {
            // Two keys with lone surrogates could end up as one UTF-8 key: left to the tree.
            if (surrogates == Surrogates::Spoil &&
                std::any_of(s.begin(), s.end(), [](QChar c) { return c.isSurrogate(); })) {
                // Any surrogate in a key counts here, one of a proper pair too.
                m_spoilt = true;
                return;
            }
            // Rare: through Qt's encoder, as the tree's texts go. No UTF-8 sequence holds an
            // ASCII byte, so the bytes are escaped one by one.
            const QByteArray utf8 = s.toUtf8();
            // The loop above stopped at the first character outside ASCII, so a U+0000 further on
            // has not been seen yet.
            if (utf8.contains('\0')) {
                m_spoilt = true;
                return;
            }
            for (const char b : utf8) {
                switch (b) {
                case '&':
                    put("&amp;");
                    break;
                case '<':
                    put("&lt;");
                    break;
                case '>':
                    put("&gt;");
                    break;
                default:
                    m_out.push_back(b);
                }
            }
            return;
        }
        extra += u == '&' ? 4 : (u == '<' || u == '>') ? 3 : 0;
    }
    // ASCII, the usual case: written in place, without an encoded copy.
    const size_t at = m_out.size();
    // Grown once to the exact final length. The loop below writes through a bare pointer, so its
    // replacements must match the counts added up above.
    m_out.resize(at + size_t(s.size()) + extra);
    char *out = m_out.data() + at;
    for (const QChar c : s) {
        switch (c.unicode()) {
        case u'&':
            out = std::copy_n("&amp;", 5, out);
            break;
        case u'<':
            out = std::copy_n("&lt;", 4, out);
            break;
        case u'>':
            out = std::copy_n("&gt;", 4, out);
            break;
        default:
            *out++ = char(c.unicode());
        }
    }
}

void XmlStream::key(QStringView key)
{
    // A key needs an open container around it; at the top it spoils the text.
    m_spoilt = m_spoilt || m_open.empty();
    indent();
    put("<key>");
    text(key, Surrogates::Spoil);
    put("</key>\n");
}

void XmlStream::string(QStringView text)
{
    topValue();
    indent();
    put("<string>");
    this->text(text, Surrogates::Encode);
    put("</string>\n");
}

void XmlStream::integer(qint64 value)
{
    topValue();
    // The longest value, the smallest qint64, takes 20 characters with its sign. No terminating
    // zero is written, so the length comes from the returned end.
    char buf[24];
    const char *const end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    indent();
    put("<integer>");
    m_out.append(buf, size_t(end - buf));
    put("</integer>\n");
}

void XmlStream::real(double value)
{
    topValue();
    if (!std::isfinite(value)) {
        m_spoilt = true;
        return;
    }
    // "%.17g" in the C locale, and zero of either sign as "0.0".
    char buf[32];
    // Comparing with 0 also catches negative zero. Other values take at most 24 characters, such
    // as a sign, 17 digits, a point and "e-308", so the buffer holds them.
    const char *const end =
        value == 0 ? std::copy_n("0.0", 3, buf)
                   : std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 17).ptr;
    indent();
    put("<real>");
    m_out.append(buf, size_t(end - buf));
    put("</real>\n");
}

void XmlStream::boolean(bool value)
{
    topValue();
    indent();
    if (value)
        put("<true/>\n");
    else
        put("<false/>\n");
}

std::optional<QByteArray> XmlStream::finish()
{
    // A text without any value is refused as well, as is one with a container still open.
    if (m_spoilt || !m_open.empty() || !m_wroteTop)
        return std::nullopt;
    put("</plist>\n");
    return QByteArray(m_out.data(), qsizetype(m_out.size()));
}

} // namespace plist
