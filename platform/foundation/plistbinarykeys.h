#pragma once

#include <QByteArrayView>

namespace plist::detail {

enum class BinaryKeyCheck {
    Usable, // libplist may read it (or refuses it by itself)
    KeyHoldsNul, // a dictionary key is UTF-16 text holding U+0000
    Overlapping, // objects share bytes, which no writer produces
};

// Walks a binary property list's object table as libplist reads it, before libplist does: the
// library aborts the process when a dictionary key holding U+0000 is read back. Bounded work:
// every byte of an honest file is looked at about once.
BinaryKeyCheck checkBinaryKeys(QByteArrayView bytes);

} // namespace plist::detail
