/*
 * Turns a bare image name into its SVG resource path.
 */
#include "namedimages.h"

namespace namedimages {

QPixmap pixmap(const QString &name)
{
    return QPixmap(QStringLiteral(":/images/") + name + QStringLiteral(".svg"));
}

} // namespace namedimages
