/*
 * Looks through the raw bytes of a binary property list for dictionary keys in UTF-16 that hold
 * U+0000. The walk goes over the object table, from each dictionary to its key references and from
 * those to the key text. The trailer must be read first, since every later step indexes and
 * divides by its fields. Malformed parts count as usable, because libplist refuses them itself,
 * and one byte budget for the whole walk bounds the work.
 */
#include "plistbinarykeys.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

namespace plist::detail {

namespace {

constexpr qsizetype kHeaderSize = 8; // "bplist00"
constexpr qsizetype kTrailerSize = 32;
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
    // Each step shifts the earlier bytes up by eight bits: 01 02 gives 0x0102, which is 258.
    for (qsizetype i = 0; i < n; ++i)
        value = (value << 8) | p[i];
    return value;
}

// Views the caller's bytes without owning them; they must outlive the walk.
class Walker
{
public:
    explicit Walker(QByteArrayView bytes)
        : m_data(reinterpret_cast<const uint8_t *>(bytes.data())), m_size(bytes.size())
    {
    }

    BinaryKeyCheck run()
    {
        if (!readTrailer())
            return BinaryKeyCheck::Usable; // libplist refuses it by itself
        for (uint64_t i = 0; i < m_objectCount; ++i) {
            const std::optional<qsizetype> offset = objectOffset(i);
            // Several table entries may name the same offset; the dictionary there is checked
            // once.
            if (!offset || (m_data[*offset] & 0xF0) != kDictMarker || m_dictsSeen.contains(*offset))
                continue;
            m_dictsSeen.insert(*offset);
            const BinaryKeyCheck result = checkDict(*offset);
            if (result != BinaryKeyCheck::Usable)
                return result;
        }
        return BinaryKeyCheck::Usable;
    }

private:
    bool readTrailer()
    {
        if (m_size < kHeaderSize + kTrailerSize)
            return false;
        const uint8_t *trailer = m_data + m_size - kTrailerSize;
        // The widths in bytes of an offset table entry and of an object reference.
        m_offsetSize = trailer[6];
        m_refSize = trailer[7];
        m_objectCount = readUnsigned(trailer + 8, 8);
        const uint64_t tableOffset = readUnsigned(trailer + 24, 8);
        const uint64_t tableRoom = uint64_t(m_size - kTrailerSize);
        // Zero widths are refused here because both are used as divisors later.
        if (m_offsetSize == 0 || m_refSize == 0 || m_objectCount == 0 || tableOffset < uint64_t(kHeaderSize)
            || tableOffset >= tableRoom)
            return false;
        // Divided rather than multiplied, so a huge count cannot overflow: with 100 bytes of room
        // and two-byte offsets, at most 50 objects pass.
        if (m_objectCount > (tableRoom - tableOffset) / m_offsetSize)
            return false;
        m_table = qsizetype(tableOffset);
        // Honest files look at each byte about twice (a dictionary's references, its keys' text).
        m_budget = 4 * m_size + 4096;
        return true;
    }

    // Objects lie between the header and the offset table, so an offset outside that range gives
    // none. The table read itself stays in bounds because readTrailer() checked the object count.
    std::optional<qsizetype> objectOffset(uint64_t index) const
    {
        if (index >= m_objectCount)
            return std::nullopt;
        const uint64_t offset = readUnsigned(m_data + m_table + qsizetype(index) * m_offsetSize, m_offsetSize);
        if (offset < uint64_t(kHeaderSize) || offset >= uint64_t(m_table))
            return std::nullopt;
        return qsizetype(offset);
    }

    // The element count after a marker, and where the elements start; none when libplist would refuse it.
    std::optional<std::pair<uint64_t, qsizetype>> countAt(qsizetype offset) const
    {
        // The low four bits hold the count, and 15 means that an integer object with the real
        // count follows. D3 counts 3; DF 11 01 00 has a two-byte integer and counts 256, with the
        // elements starting four bytes after the marker.
        uint64_t count = m_data[offset] & 0x0F;
        qsizetype pos = offset + 1;
        if (count != 0x0F)
            return std::make_pair(count, pos);
        if (pos >= m_table || (m_data[pos] & 0xF0) != kIntMarker)
            return std::nullopt;
        const qsizetype width = qsizetype(1) << (m_data[pos] & 0x0F);
        ++pos;
        if (width > m_table - pos)
            return std::nullopt;
        count = readUnsigned(m_data + pos, width);
        return std::make_pair(count, pos + width);
    }

    // Charges bytes before they are read; a refused charge ends the walk as Overlapping.
    bool spend(uint64_t bytes)
    {
        if (bytes > m_budget)
            return false;
        m_budget -= bytes;
        return true;
    }

    BinaryKeyCheck checkDict(qsizetype offset)
    {
        const auto counted = countAt(offset);
        if (!counted)
            return BinaryKeyCheck::Usable;
        // The key references come first and the value references after them, so reading count
        // references covers just the keys.
        const auto [count, refs] = *counted;
        // Only the references that lie before the offset table can be read.
        const uint64_t readable = std::min<uint64_t>(count, uint64_t(m_table - refs) / m_refSize);
        if (!spend(readable * m_refSize))
            return BinaryKeyCheck::Overlapping;
        for (uint64_t j = 0; j < readable; ++j) {
            const uint64_t keyIndex = readUnsigned(m_data + refs + qsizetype(j) * m_refSize, m_refSize);
            const std::optional<qsizetype> keyOffset = objectOffset(keyIndex);
            // A reference that leads nowhere is passed over and the remaining keys are still
            // checked.
            if (!keyOffset)
                continue;
            const BinaryKeyCheck result = checkKey(*keyOffset);
            if (result != BinaryKeyCheck::Usable)
                return result;
        }
        return BinaryKeyCheck::Usable;
    }

    BinaryKeyCheck checkKey(qsizetype offset)
    {
        if ((m_data[offset] & 0xF0) != kUtf16Marker || m_keysSeen.contains(offset))
            return BinaryKeyCheck::Usable;
        m_keysSeen.insert(offset);
        const auto counted = countAt(offset);
        if (!counted)
            return BinaryKeyCheck::Usable;
        const auto [units, text] = *counted;
        // Halving the room avoids doubling a count that could overflow.
        if (units > uint64_t(m_table - text) / 2)
            return BinaryKeyCheck::Usable; // runs past the objects: libplist refuses it
        if (!spend(units * 2))
            return BinaryKeyCheck::Overlapping;
        for (uint64_t u = 0; u < units; ++u) {
            const uint8_t *unit = m_data + text + qsizetype(u) * 2;
            // Units are compared as aligned pairs: 00 41 is the letter A, and 41 00 00 42 holds
            // two zero bytes but no U+0000.
            if (unit[0] == 0 && unit[1] == 0)
                return BinaryKeyCheck::KeyHoldsNul;
        }
        return BinaryKeyCheck::Usable;
    }

    const uint8_t *m_data;
    qsizetype m_size;
    qsizetype m_table = 0;
    uint8_t m_offsetSize = 0;
    uint8_t m_refSize = 0;
    uint64_t m_objectCount = 0;
    // Bytes the walk may still charge; a file of 1000 bytes starts with 8096.
    uint64_t m_budget = 0;
    // Offsets and not object indices, as two indices can share an offset.
    QSet<qsizetype> m_dictsSeen;
    QSet<qsizetype> m_keysSeen;
};

} // namespace

BinaryKeyCheck checkBinaryKeys(QByteArrayView bytes)
{
    return Walker(bytes).run();
}

} // namespace plist::detail
