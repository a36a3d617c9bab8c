#pragma once

#include "vocabulary/generatedresources.h"

#include <QByteArray>
#include <QString>
#include <vector>

// The stand-in host's asset catalogues: every catalogue colour as an RGBA rendition of the default
// appearance and a grey rendition of the dark one, besides a few renditions of other kinds.
namespace hostcatalogue {

// "RENDITIONS" keys: four big-endian 16-bit numbers, appearance, identifier, scale, element.
QByteArray renditionKey(quint16 appearance, quint16 identifier, quint16 scale, quint16 element);
inline constexpr quint16 kDefaultAppearance = 0;
inline constexpr quint16 kDarkAppearance = 1;

// Writes the catalogue file; false when it cannot be written.
bool write(const QString &path, const std::vector<generated::CatalogueColor> &colors);

// sRGB to Display P3 (the same transfer curve, D65) and back, in double precision.
Color toDisplayP3(const Color &srgb);
Color fromDisplayP3(const Color &p3);
// Whether the stand-in stores the colour with this identifier in Display P3 (every third one).
bool storesInDisplayP3(quint16 identifier);

} // namespace hostcatalogue
