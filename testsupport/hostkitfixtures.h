#pragma once

// Small helpers the host-services tests share: a host bundle in a temporary folder, and sends
// written shorter.

#include "hostkit/colors.h"
#include "hostkit/hostservices.h"
#include "hostkit/objects.h"

#include <QString>
#include <QTemporaryDir>
#include <vector>

namespace hktest {

using hk::Obj;

inline rt::Class *cls(const char *name)
{
    hk::ensureRegistered();
    return rt::lookUpClass(name);
}

// [[Class alloc] init]
inline Obj make(const char *className)
{
    Obj allocated = rt::send<Obj>(cls(className), rt::sel("alloc"));
    return rt::send<Obj>(allocated, rt::sel("init"));
}

// A colour rendition for a catalogue.
struct CatalogColor
{
    QString name;
    std::vector<double> components; // r, g, b, a or white, alpha
    quint8 space = 1;               // 1 sRGB, 2 grey, 3 Display P3
};

// A host bundle "<dir>/Host.app" with Info.plist, and a framework holding an asset catalogue.
QString makeHost(const QString &dir, const QString &identifier = QStringLiteral("com.apple.logic10"),
                 const QString &version = QStringLiteral("12.3"));
QString makeFramework(const QString &host, const QString &name, const QString &identifier,
                      const std::vector<CatalogColor> &colors = {});
void writeCatalog(const QString &path, const std::vector<CatalogColor> &colors);

// Pixel of an image as 0xAARRGGBB (not premultiplied), row 0 at the top.
unsigned pixelAt(const QImage &image, int x, int y);

} // namespace hktest
