/*
 * Writes folders laid out as audio component bundles, each holding nothing but a property list
 * that describes its plug-ins. Both public functions build lists of entries and pass them to
 * writeBundle, which makes the folders and the file. The first bundle that fails ends the run with
 * false, and bundles written before it stay on disk.
 */
#include "componentbundles.h"

#include "foundation/plistio.h"

#include <QDir>

namespace componentbundles {

namespace {

PlistDict entry(const QString &type, const QString &subtype, const QString &manufacturer, const QString &name)
{
    PlistDict d;
    d.insert(QStringLiteral("type"), type);
    d.insert(QStringLiteral("subtype"), subtype);
    d.insert(QStringLiteral("manufacturer"), manufacturer);
    d.insert(QStringLiteral("name"), name);
    return d;
}

bool writeBundle(const QString &folder, const QString &bundle, const PlistArray &entries)
{
    const QString contents = folder + u'/' + bundle + QLatin1String(".component/Contents");
    // Makes missing parents too, and succeeds when the path is already there.
    if (!QDir().mkpath(contents))
        return false;
    PlistDict info;
    info.insert(QStringLiteral("CFBundleName"), bundle);
    info.insert(QStringLiteral("AudioComponents"), entries);
    return plist::writeFile(contents + QLatin1String("/Info.plist"), info).hasValue();
}

} // namespace

bool writeDemo(const QString &folder)
{
    return writeBundle(folder, QStringLiteral("AcmeEffects"),
                       {entry("aufx", "echo", "Acme", "Acme: Echo Box"),
                        entry("aufx", "sprv", "Acme", "Acme: Spring Reverb"),
                        entry("aumu", "synt", "Acme", "Acme: Synth")}) &&
           writeBundle(folder, QStringLiteral("NorthwindTape"),
                       {entry("aufx", "tape", "Nwnd", "Northwind: Tape Delay"),
                        entry("aumf", "gate", "Nwnd", "Northwind: Rhythm Gate")});
}

bool writeMany(const QString &folder, int bundles, int perBundle)
{
    for (int b = 0; b < bundles; ++b) {
        PlistArray entries;
        for (int e = 0; e < perBundle; ++e) {
            PlistDict d;
            d.insert(QStringLiteral("type"), QStringLiteral("aufx"));
            // The shift binds tighter than the or, so bundle 2, entry 3 gives 131072 + 3 = 131075.
            // Entry numbers must stay below 65536: entry 65536 of bundle 0 would get the code of
            // entry 0 of bundle 1.
            d.insert(QStringLiteral("subtype"), qint64(b) << 16 | e);
            // The remainder keeps this at four characters, so bundles 7 and 1007 share M007.
            d.insert(QStringLiteral("manufacturer"),
                     QStringLiteral("M%1").arg(b % 1000, 3, 10, QLatin1Char('0')));
            d.insert(QStringLiteral("name"), QStringLiteral("Maker %1: Effect %2").arg(b).arg(e));
            entries.append(d);
        }
        if (!writeBundle(folder, QStringLiteral("Bundle%1").arg(b, 4, 10, QLatin1Char('0')), entries))
            return false;
    }
    return true;
}

} // namespace componentbundles
