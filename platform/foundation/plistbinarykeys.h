#pragma once

#include <QByteArrayView>

namespace plist::detail {

enum class BinaryKeyCheck {
    Usable, // libplist may read it (or refuses it by itself)
    KeyHoldsNul, // a dictionary key is UTF-16 text holding U+0000
    Overlapping, // objects share bytes, which no writer produces
    Expanding, // shared references unfold into far more values than the file holds
};

// Walks a binary property list's object table as libplist reads it, before libplist does: the
// library aborts the process when a dictionary key holding U+0000 is read back, and unfolds every
// reference to a shared list or dictionary into a copy (a few hundred bytes can ask for billions
// of values). Bounded work: every byte of an honest file is looked at about once.
BinaryKeyCheck checkBinaryKeys(QByteArrayView bytes);

} // namespace plist::detail
