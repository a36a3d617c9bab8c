/*
 * Merges the asset lists found in a host's framework folders into one dictionary, then walks
 * dotted key paths through it. A caller builds the dictionary once and passes it to each lookup;
 * nothing is cached between calls. A list that can't be read isn't an error here: its part is left
 * out, and lookups into it give null.
 */
#include "hostassets.h"

#include "common/color.h"
#include "common/hexstring.h"
#include "foundation/plistio.h"

#include <cmath>

namespace testsupport {

namespace {

const char *const kPartKeys[] = {"MAGUI", "AudioPlugin", "MAMixer", "MAGInstrumentsUI"};

QString frameworkResources(const QString &host, const char *framework)
{
    return host + QStringLiteral("/Contents/Frameworks/%1.framework/Versions/A/Resources/")
                      .arg(QLatin1String(framework));
}

// The circle is cut into six sectors; in each, one channel is full, one is zero and one ramps with
// f. For 210 degrees h is 0.5833, x is 3.5, so sector 3 with f 0.5 gives (0, 0.5, 1). A full turn
// wraps to 0, which is red.
Color hueColor(double h)
{
    // Hue in turns, full saturation and brightness.
    const double x = std::fmod(h, 1.0) * 6.0;
    const int sector = int(std::floor(x)) % 6;
    const double f = x - std::floor(x);
    switch (sector) {
    case 0:
        return Color::srgb(1, f, 0);
    case 1:
        return Color::srgb(1 - f, 1, 0);
    case 2:
        return Color::srgb(0, 1, f);
    case 3:
        return Color::srgb(0, 1 - f, 1);
    case 4:
        return Color::srgb(f, 0, 1);
    default:
        return Color::srgb(1, 0, 1 - f);
    }
}

} // namespace

PlistDict combinedAssetDictionary(const QString &hostPath, int code, const QString &pluginHelperFile)
{
    // A missing root list becomes an empty dictionary, so the other parts can still be added to
    // it.
    PlistDict combined = plist::readDictionaryFile(frameworkResources(hostPath, "MAResources") +
                                                   QStringLiteral("MAResourcesMapping.plist"))
                             .value_or(PlistDict());
    if (auto gui = plist::readDictionaryFile(frameworkResources(hostPath, "MAGUI") +
                                             QStringLiteral("MAGUIAssetMapping.plist")))
        combined.insert(QStringLiteral("MAGUI"), *gui);
    if (!pluginHelperFile.isEmpty()) {
        if (auto helper = plist::readDictionaryFile(pluginHelperFile))
            combined.insert(QStringLiteral("AudioPlugin"), *helper);
    }
    // The limits 16 and 28 are the ones makeHostBundle uses to create these frameworks' folders;
    // change them together.
    if (code > 16) {
        if (auto mixer = plist::readDictionaryFile(frameworkResources(hostPath, "MAMixer") +
                                                   QStringLiteral("MAMixerAssetMapping.plist")))
            combined.insert(QStringLiteral("MAMixer"), *mixer);
    }
    if (code > 28) {
        if (auto gi = plist::readDictionaryFile(frameworkResources(hostPath, "MAGenerativeInstrumentsUI") +
                                                QStringLiteral("NotAvailable.plist")))
            combined.insert(QStringLiteral("MAGInstrumentsUI"), *gi);
    }
    return combined;
}

PlistValue objectAtKeyPath(const QString &keyPath, const PlistDict &combined)
{
    const QStringList raw = keyPath.split(QLatin1Char('.'));
    bool isPart = false;
    for (const char *part : kPartKeys)
        isPart = isPart || raw.first() == QLatin1String(part);
    // For a part key the walk starts at the whole dictionary, because the loop below consumes the
    // part key itself as its first step.
    PlistValue current = isPart ? PlistValue(combined) : combined.value(QStringLiteral("AssetSets"));
    for (QString c : raw) {
        // Done after the split, so the restored dot doesn't separate components: "aDOTb" looks up
        // the single key "a.b".
        c.replace(QLatin1String("DOT"), QLatin1String("."));
        if (c.startsWith(QLatin1Char('[')) && c.endsWith(QLatin1Char(']'))) {
            const qsizetype n = c.mid(1, c.size() - 2).trimmed().toLongLong();
            // An index outside the array, or one applied to something that isn't an array, ends
            // the lookup with null.
            if (!current.isArray() || n < 0 || n >= current.toArray().size())
                return {};
            current = current.toArray().at(n);
        } else {
            if (!current.isDict() || !current.toDict().contains(c))
                return {};
            current = current.toDict().value(c);
        }
    }
    // Only a number in last place is converted: 90 becomes 0.25 turns, sector 1 with f 0.5, so the
    // colour (0.5, 1, 0). Other values are returned unchanged.
    if (raw.last() == QLatin1String("BaseHue") && current.isNumber())
        return PlistValue(
            HexString::toStringValue(hueColor(double(current.toInteger()) / 360.0)).value_or(QString()));
    return current;
}

} // namespace testsupport
