/*
 * Inspects the raw bytes of a property list, binary or XML, and reports keys, sharing or nesting
 * that libplist must not be given. For binary input a Walker reads the trailer first, since the
 * later steps depend on the sizes and the table position it yields. It then checks the keys of the
 * dictionaries in the object table, and last counts the values the top object unfolds into. Both
 * passes draw on one byte budget, so the work stays in proportion to the file size even when
 * objects overlap. XML gets a single forward scan that tracks the depth of open containers and
 * builds no tree.
 */
#include "plistprecheck.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace plist::detail {

namespace {

constexpr qsizetype kHeaderSize = 8; // "bplist00"
constexpr qsizetype kTrailerSize = 32;
// An object's first byte holds its type in the upper four bits, which these values are compared
// with after masking by 0xF0; the lower four hold a count or a size.
constexpr uint8_t kArrayMarker = 0xA0;
constexpr uint8_t kSetMarker = 0xC0;
constexpr uint8_t kDictMarker = 0xD0;
constexpr uint8_t kUtf16Marker = 0x60;
constexpr uint8_t kIntMarker = 0x10;

// Big-endian unsigned of n bytes; libplist keeps the last eight of a wider field.
uint64_t readUnsigned(const uint8_t *p, qsizetype n)
{
    if (n > 8) {
        p += n - 8;
        n = 8;
    }
    uint64_t value = 0;
    for (qsizetype i = 0; i < n; ++i)
        value = (value << 8) | p[i];
    return value;
}

// Keeps a pointer into the caller's bytes and copies nothing, so they must outlive run(). The
// other methods rely on readTrailer() having succeeded: it guarantees a non-zero m_refSize, which
// they divide by.
class Walker
{
public:
    explicit Walker(QByteArrayView bytes)
        : m_data(reinterpret_cast<const uint8_t *>(bytes.data())), m_size(bytes.size())
    {}

    Precheck run()
    {
        if (!readTrailer())
            return Precheck::Usable; // libplist refuses it by itself
        // Goes through the whole table, so dictionaries the top object never reaches are checked
        // too. Several indexes may name one offset; m_dictsSeen keeps that dictionary from being
        // charged to the budget again.
        for (uint64_t i = 0; i < m_objectCount; ++i) {
            const std::optional<qsizetype> offset = objectOffset(i);
            if (!offset || (m_data[*offset] & 0xF0) != kDictMarker || m_dictsSeen.contains(*offset))
                continue;
            m_dictsSeen.insert(*offset);
            const Precheck result = checkDict(*offset);
            if (result != Precheck::Usable)
                return result;
        }
        return checkExpansion();
    }

private:
    bool readTrailer()
    {
        if (m_size < kHeaderSize + kTrailerSize)
            return false;
        const uint8_t *trailer = m_data + m_size - kTrailerSize;
        m_offsetSize = trailer[6];
        m_refSize = trailer[7];
        m_objectCount = readUnsigned(trailer + 8, 8);
        const uint64_t tableOffset = readUnsigned(trailer + 24, 8);
        const uint64_t tableRoom = uint64_t(m_size - kTrailerSize);
        if (m_offsetSize == 0 || m_refSize == 0 || m_objectCount == 0 || tableOffset >= tableRoom)
            return false;
        // Dividing avoids a product that a huge count could wrap. With 100 bytes between the
        // table's start and the trailer and 2-byte entries, 50 objects pass and 51 fail.
        // objectOffset() needs this bound to read its entries without a check of its own.
        if (m_objectCount > (tableRoom - tableOffset) / m_offsetSize)
            return false;
        m_table = qsizetype(tableOffset);
        m_root = readUnsigned(trailer + 16, 8);
        // Honest files look at each byte a few times (a dictionary's key references, its keys' text,
        // then every reference once more).
        m_budget = 8 * uint64_t(m_size) + 4096;
        return true;
    }

    std::optional<qsizetype> objectOffset(uint64_t index) const
    {
        if (index >= m_objectCount)
            return std::nullopt;
        // With the table at 100 and 2-byte entries, object 3 is read from bytes 106 and 107. The
        // offset found there comes from the file, so it is checked before use.
        const uint64_t offset =
            readUnsigned(m_data + m_table + qsizetype(index) * m_offsetSize, m_offsetSize);
        if (offset >= uint64_t(m_size))
            return std::nullopt;
        return qsizetype(offset);
    }

    // The element count after a marker, and where the elements start; none when libplist would refuse it.
    std::optional<std::pair<uint64_t, qsizetype>> countAt(qsizetype offset) const
    {
        uint64_t count = m_data[offset] & 0x0F;
        qsizetype pos = offset + 1;
        // A low nibble of 15 means the count follows as an integer object. The byte D3 gives count
        // 3 with elements one byte on; DF 11 01 00 gives width 2, count 256 and elements four
        // bytes on.
        if (count != 0x0F)
            return std::make_pair(count, pos);
        if (pos >= m_size || (m_data[pos] & 0xF0) != kIntMarker)
            return std::nullopt;
        const qsizetype width = qsizetype(1) << (m_data[pos] & 0x0F);
        ++pos;
        if (width > m_size - pos)
            return std::nullopt;
        count = readUnsigned(m_data + pos, width);
        return std::make_pair(count, pos + width);
    }

    // Charged before the bytes are read. m_exhausted stays set, so checkExpansion() can tell a
    // spent budget from an object that childrenOf() could not read.
    bool spend(uint64_t bytes)
    {
        if (bytes > m_budget) {
            m_exhausted = true;
            return false;
        }
        m_budget -= bytes;
        return true;
    }

    Precheck checkDict(qsizetype offset)
    {
        const auto counted = countAt(offset);
        if (!counted)
            return Precheck::Usable;
        const auto [count, refs] = *counted;
        // The count may be any number the file states, so it is cut to the references that fit:
        // 1000 claimed with 60 bytes left and 2-byte references gives 30. Only keys are read here;
        // the value references come after them.
        const uint64_t readable = std::min<uint64_t>(count, uint64_t(m_size - refs) / m_refSize);
        if (!spend(readable * m_refSize))
            return Precheck::Overlapping;
        for (uint64_t j = 0; j < readable; ++j) {
            const uint64_t keyIndex = readUnsigned(m_data + refs + qsizetype(j) * m_refSize, m_refSize);
            const std::optional<qsizetype> keyOffset = objectOffset(keyIndex);
            if (!keyOffset)
                continue;
            const Precheck result = checkKey(*keyOffset);
            if (result != Precheck::Usable)
                return result;
        }
        return Precheck::Usable;
    }

    Precheck checkKey(qsizetype offset)
    {
        if ((m_data[offset] & 0xF0) != kUtf16Marker || m_keysSeen.contains(offset))
            return Precheck::Usable;
        // Recorded by offset, since many dictionaries may share one key. Keys at different offsets
        // can still cover the same text, and that is what the budget stops.
        m_keysSeen.insert(offset);
        const auto counted = countAt(offset);
        if (!counted)
            return Precheck::Usable;
        const auto [units, text] = *counted;
        if (units > uint64_t(m_size - text) / 2)
            return Precheck::Usable; // runs past the end: libplist refuses it
        if (!spend(units * 2))
            return Precheck::Overlapping;
        for (uint64_t u = 0; u < units; ++u) {
            const uint8_t *unit = m_data + text + qsizetype(u) * 2;
            if (unit[0] == 0 && unit[1] == 0)
                return Precheck::KeyHoldsNul;
        }
        return Precheck::Usable;
    }

    // The references of a list, set or dictionary (a dictionary's keys, then its values); none for
    // other objects and for what libplist refuses to read.
    std::optional<std::vector<uint64_t>> childrenOf(qsizetype offset)
    {
        const uint8_t marker = m_data[offset] & 0xF0;
        if (marker != kArrayMarker && marker != kSetMarker && marker != kDictMarker)
            return std::vector<uint64_t>();
        const auto counted = countAt(offset);
        if (!counted)
            return std::nullopt;
        const auto [count, refs] = *counted;
        const uint64_t wanted = marker == kDictMarker ? 2 * count : count;
        // The first test also covers a doubled count that wrapped: 2^63 keys would make wanted 0
        // and pass the second test alone.
        if (count > uint64_t(m_size - refs) || wanted > uint64_t(m_size - refs) / m_refSize)
            return std::nullopt;
        if (!spend(wanted * m_refSize))
            return std::nullopt;
        std::vector<uint64_t> children(wanted);
        for (uint64_t j = 0; j < wanted; ++j)
            children[j] = readUnsigned(m_data + refs + qsizetype(j) * m_refSize, m_refSize);
        return children;
    }

    // How many values libplist would build from the top object, each shared object counted once for
    // every reference to it. An honest file holds at most one value per reference, and a reference
    // takes at least a byte.
    Precheck checkExpansion()
    {
        // If list A refers ten times to list B, and B ten times to one string, the string counts
        // 1, B 1 + 10 = 11 and A 1 + 10 * 11 = 111, though only three objects are stored.
        const uint64_t limit = 4 * uint64_t(m_size) + 4096;
        enum : uint8_t { Unseen, Open, Counted };
        QHash<uint64_t, uint64_t> counts; // object index -> values it unfolds into
        QHash<uint64_t, uint8_t> state;
        struct Frame
        {
            uint64_t index;
            std::vector<uint64_t> children;
            size_t next = 0;
            uint64_t total = 1;
        };
        // An explicit stack in place of recursion, so deep input cannot overflow this walk's own
        // call stack.
        std::vector<Frame> stack;
        const auto open = [&](uint64_t index) -> bool {
            const std::optional<qsizetype> offset = objectOffset(index);
            if (!offset)
                return false;
            std::optional<std::vector<uint64_t>> children = childrenOf(*offset);
            if (!children)
                return false;
            state.insert(index, Open);
            stack.push_back(Frame{index, std::move(*children)});
            return true;
        };
        const auto tooDeep = [&] {
            // Scalars get a frame too: 512 nested lists with a string in the innermost make 513
            // frames and pass, while a 514th frame is refused.
            return stack.size() > size_t(kMaxNesting) + 1;
        };
        if (!open(m_root))
            return m_exhausted ? Precheck::Overlapping : Precheck::Usable;
        while (!stack.empty()) {
            Frame &top = stack.back();
            if (top.next == top.children.size()) {
                // Copied out because pop_back() destroys the frame that top refers to.
                const uint64_t total = top.total;
                counts.insert(top.index, total);
                state.insert(top.index, Counted);
                stack.pop_back();
                if (!stack.empty())
                    stack.back().total += total;
                if (total > limit)
                    return Precheck::Expanding;
                continue;
            }
            const uint64_t child = top.children[top.next++];
            switch (state.value(child, Unseen)) {
            case Counted:
                // The object is already counted, so its total is added without walking it again;
                // this keeps the walk short even where the unfolded tree would be huge.
                top.total += counts.value(child);
                if (top.total > limit)
                    return Precheck::Expanding;
                break;
            case Open:
                return Precheck::Usable; // a cycle: libplist refuses it by itself
            default:
                // Invalidates top; the child's total is added when it is done.
                if (!open(child))
                    return m_exhausted ? Precheck::Overlapping : Precheck::Usable;
                if (tooDeep())
                    return Precheck::TooDeep;
            }
        }
        return Precheck::Usable;
    }

    const uint8_t *m_data;
    qsizetype m_size;
    qsizetype m_table = 0;
    uint8_t m_offsetSize = 0;
    uint8_t m_refSize = 0;
    uint64_t m_objectCount = 0;
    uint64_t m_root = 0;
    uint64_t m_budget = 0;
    bool m_exhausted = false;
    // Both sets hold byte offsets, not object indexes.
    QSet<qsizetype> m_dictsSeen;
    QSet<qsizetype> m_keysSeen;
};

} // namespace

Precheck checkBinary(QByteArrayView bytes)
{
    return Walker(bytes).run();
}

Precheck checkXmlNesting(QByteArrayView bytes)
{
    const auto skipPast = [&](qsizetype from, QByteArrayView end) {
        const qsizetype at = bytes.indexOf(end, from);
        // With no terminator the rest of the text is skipped, which ends the scan.
        return at < 0 ? bytes.size() : at + end.size();
    };
    const auto isContainer = [&](qsizetype name) {
        for (QByteArrayView word : {QByteArrayView("array"), QByteArrayView("dict")}) {
            if (bytes.sliced(name).startsWith(word)) {
                // The name must end here, so a longer one such as "dictionary" is not taken for a
                // container, while "dict" followed by a space or '>' is.
                const qsizetype after = name + word.size();
                if (after >= bytes.size() || !std::isalnum(static_cast<unsigned char>(bytes[after])))
                    return true;
            }
        }
        return false;
    };
    int depth = 0;
    qsizetype pos = 0;
    while ((pos = bytes.indexOf('<', pos)) >= 0) {
        const QByteArrayView rest = bytes.sliced(pos);
        if (rest.startsWith("<!--")) {
            pos = skipPast(pos + 4, "-->");
        } else if (rest.startsWith("<![CDATA[")) {
            pos = skipPast(pos + 9, "]]>");
        } else if (rest.startsWith("</")) {
            // Depth stops at zero, so stray closing tags cannot offset containers opened later.
            if (isContainer(pos + 2) && depth > 0)
                --depth;
            pos += 2;
        } else {
            const qsizetype close = bytes.indexOf('>', pos);
            if (close < 0)
                break;
            const bool selfClosing = bytes[close - 1] == '/';
            // The order matters: depth grows only for a container that is not self-closing. The
            // 514th one open at once is refused.
            if (!selfClosing && isContainer(pos + 1) && ++depth > kMaxNesting + 1)
                return Precheck::TooDeep;
            pos = close + 1;
        }
    }
    return Precheck::Usable;
}

} // namespace plist::detail
