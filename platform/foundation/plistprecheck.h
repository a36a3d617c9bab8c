#pragma once

#include <QByteArrayView>

namespace plist::detail {

// What a look at the bytes finds before libplist is given them.
enum class Precheck {
    Usable,      // libplist may read it (or refuses it by itself)
    KeyHoldsNul, // a dictionary key is UTF-16 text holding U+0000
    Overlapping, // objects share bytes, which no writer produces
    Expanding,   // shared references unfold into far more values than the file holds
    TooDeep,     // nested deeper than kMaxNesting: libplist would recurse until the stack runs out
};

// Deeper property lists are refused (the reader keeps to this depth too).
inline constexpr int kMaxNesting = 512;

// Walks a binary property list's object table as libplist reads it, before libplist does: the
// library aborts the process when a dictionary key holding U+0000 is read back, and unfolds every
// reference to a shared list or dictionary into a copy (a few hundred bytes can ask for billions
// of values). Bounded work: every byte of an honest file is looked at a few times. The walk takes
// objects anywhere in the file, as the installed libplist does (even inside the header).
Precheck checkBinary(QByteArrayView bytes);

// The nesting of lists and dictionaries in XML text (comments and CDATA skipped): libplist frees a
// tree recursively, so a deep enough one overflows the stack even after it has been refused.
Precheck checkXmlNesting(QByteArrayView bytes);

} // namespace plist::detail
