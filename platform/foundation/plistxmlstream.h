#pragma once

#include <QByteArray>
#include <QStringView>
#include <optional>
#include <string>
#include <vector>

namespace plist {

// XML property-list text written value by value, byte for byte as serialize() writes the same tree,
// for a writer of a fixed shape that need not build the tree first (the colour list is written
// again on every colour edit). What serialize() does not write itself (a real that is not finite,
// a key with a surrogate) or refuses (U+0000 in a key or text) spoils the text: finish() then gives
// none, and the caller serializes the tree instead. So does a second value or a key at the top, or
// a container closed as the other kind; the caller keeps the rest of the shape (a key before each
// value in a dictionary).
class XmlStream final
{
public:
    XmlStream();

    void beginDict();
    void endDict();
    void beginArray();
    void endArray();
    void key(QStringView key);
    void string(QStringView text);
    void integer(qint64 value);
    void real(double value);
    void boolean(bool value);

    // The text when a value was written, every container closed and nothing spoilt it.
    std::optional<QByteArray> finish();

private:
    template<size_t N> void put(const char (&literal)[N]) { m_out.append(literal, N - 1); }
    void indent();
    void topValue(); // counts the values at the top
    enum class Kind { Dict, Array };
    void opened(Kind kind, size_t line);
    // True when the container got no contents: its opening line is taken back, for the caller to
    // write it as one element ("<array/>"), as serialize() does.
    bool closedEmpty(Kind kind);
    enum class Surrogates { Encode, Spoil };
    void text(QStringView s, Surrogates surrogates);

    // Built in a standard string, whose appends are inline; copied out once at the end.
    std::string m_out;
    bool m_wroteTop = false;
    struct Open
    {
        Kind kind;
        size_t line;     // where its opening line begins
        size_t contents; // where its contents begin
    };
    std::vector<Open> m_open;
    bool m_spoilt = false;
};

} // namespace plist
