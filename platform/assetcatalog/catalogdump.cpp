/*
 * Renders a storage as text by opening each named tree read-only and iterating its entries. Values
 * in the RENDITIONS tree are decoded with rendition::read(), the others go through printable().
 * The order comes from the sorted maps, so equal contents give equal text.
 */
#include "catalogdump.h"

#include "assetstorage.h"
#include "renditionrecord.h"

namespace assetcatalog {

namespace {

QString printable(const QByteArray &bytes)
{
    for (char c : bytes) {
        // A byte such as 0x80 is negative where char is signed and above 0x7e where it is not, so
        // it selects hexadecimal either way.
        if (c < 0x20 || c > 0x7e)
            return QString::fromLatin1(bytes.toHex());
    }
    return QLatin1Char('"') + QString::fromLatin1(bytes) + QLatin1Char('"');
}

QString describeRendition(const char *data, qsizetype size)
{
    const std::optional<rendition::Fields> f = rendition::read(data, size);
    if (!f)
        return QStringLiteral("short record");
    QString line = QStringLiteral("kind %1 layout %2 name \"%3\" ext %4")
                       .arg(f->kind)
                       .arg(f->layout)
                       .arg(f->name)
                       .arg(f->extensionLength);
    // read() sets the colour space and the count together, so one test covers both. The count is
    // the stored number and can exceed the components listed.
    if (f->colorSpace) {
        QStringList parts;
        // Seventeen significant digits tell any two doubles apart; 0.1 prints as
        // 0.10000000000000001.
        for (double c : f->components)
            parts.append(QString::number(c, 'g', 17));
        line += QStringLiteral(" space %1 count %2 [%3]")
                    .arg(*f->colorSpace)
                    .arg(*f->componentCount)
                    .arg(parts.join(QLatin1Char(',')));
    }
    return line;
}

} // namespace

QString dump(AssetStorage &storage)
{
    QString out;
    for (const QString &name : storage.treeNames()) {
        std::unique_ptr<AssetTree> tree = storage.openTree(name, Mode::ReadOnly);
        if (!tree)
            continue;
        out += QStringLiteral("tree %1 (%2 entries)\n").arg(name).arg(tree->count());
        const bool renditions = name == QLatin1String("RENDITIONS");
        for (AssetTreeIterator it = tree->iterator(); !it.isAtEnd(); it.next()) {
            out += QStringLiteral("  key %1 size %2 ").arg(printable(it.key())).arg(it.valueSize());
            out += renditions ? describeRendition(it.value(), it.valueSize())
                              : printable(QByteArray(it.value(), it.valueSize()));
            out += QLatin1Char('\n');
        }
    }
    return out;
}

} // namespace assetcatalog
