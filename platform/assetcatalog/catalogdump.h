#pragma once

#include <QString>

class AssetStorage;

namespace assetcatalog {

// A stable text form of every tree and entry, one line per entry: the key (quoted text when it is
// printable ASCII, else hexadecimal), the value size and, in the
// "RENDITIONS" tree, the fields of the rendition record. Tests compare it.
QString dump(AssetStorage &storage);

} // namespace assetcatalog
