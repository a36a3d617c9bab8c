// MAAssetManager: the host's colours by key path, catalogue colours by name and palette colours,
// as NSColor objects.

#include "hostassets.h"

#include "common/hostparts.h"
#include "foundation/plistio.h"
#include "hostkit/colors.h"
#include "hostmethods.h"

#include <QColor>
#include <QRegularExpression>

namespace {

// A place's asset list in the host's framework.
QString assetList(const QString &app, hostparts::Index index)
{
    const hostparts::Part &part = hostparts::part(index);
    return app + QStringLiteral("/Contents/Frameworks/%1.framework/Versions/A/Resources/%2")
                     .arg(QLatin1String(part.name), QLatin1String(part.assetList));
}

bool isPrefix(const QString &component, hostparts::Index index)
{
    return component == QLatin1String(hostparts::part(index).keyPrefix);
}

// A list that cannot be read becomes an empty dictionary, so lookups in it end at a null value
// instead of stopping the launch.
PlistDict readList(const QString &path)
{
    return plist::readDictionaryFile(path).value_or(PlistDict());
}

// Along dictionaries by key and lists by "[index]" (gradient stops).
const PlistValue &walk(const PlistDict &root, const QStringList &parts)
{
    // Static because it is returned by reference and has to outlive the call.
    static const PlistValue none;
    static const QRegularExpression index(QStringLiteral("^\\[(\\d+)\\]$"));
    if (parts.isEmpty())
        return none;
    // Moves a pointer through the tree without copying, so the result lives only as long as the
    // list it was found in.
    const PlistValue *v = &root.value(parts.first());
    // "Stops.[1].Color" arrives as three parts: a key, the second list element, a key in that
    // element. A dictionary takes "[1]" as a plain key; a name applied to a list, or a part left
    // over below a scalar, gives null.
    for (qsizetype k = 1; k < parts.size(); ++k) {
        const QString &part = parts[k];
        if (v->isDict()) {
            v = &v->toDict().value(part);
        } else if (const QRegularExpressionMatch m = index.match(part); m.hasMatch() && v->isArray()) {
            const qsizetype i = m.captured(1).toLongLong();
            if (i >= v->toArray().size())
                return none;
            v = &v->toArray().at(i);
        } else {
            return none;
        }
    }
    return *v;
}

} // namespace

// The whole text has to match, with blanks allowed only around the numbers.
// "sRGBColor:{255,51,0,50}" gives red 1.0, green 0.2, blue 0 and alpha 0.5.
std::optional<Color> parseHostColor(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^sRGBColor:\\{\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)\\s*\\}$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    return Color::srgb(m.captured(1).toInt() / 255.0, m.captured(2).toInt() / 255.0,
                       m.captured(3).toInt() / 255.0, m.captured(4).toInt() / 100.0);
}

HostAssets HostAssets::read(const QString &app)
{
    HostAssets a;
    a.m_root = readList(assetList(app, hostparts::kMAResources)).value(QStringLiteral("AssetSets")).toDict();
    a.m_gui = readList(assetList(app, hostparts::kMAGUI));
    a.m_mixer = readList(assetList(app, hostparts::kMAMixer));
    return a;
}

const PlistValue &HostAssets::value(const QString &keyPath) const
{
    QStringList parts = keyPath.split(QLatin1Char('.'));
    const PlistDict *list = &m_root;
    // A prefix counts only with something after it: "MAGUI.Colors.X" walks "Colors", "X" in m_gui,
    // while a bare "MAGUI" is looked up as a key of the root list.
    if (parts.size() > 1 && isPrefix(parts.first(), hostparts::kMAGUI)) {
        list = &m_gui;
        parts.removeFirst();
    } else if (parts.size() > 1 && isPrefix(parts.first(), hostparts::kMAMixer)) {
        list = &m_mixer;
        parts.removeFirst();
    }
    return walk(*list, parts);
}

std::optional<Color> HostAssets::color(const QString &keyPath) const
{
    return parseHostColor(value(keyPath).toString());
}

// At least one row of 24, even when "groups" is absent, zero or negative, because paletteColor
// divides by this size.
int HostAssets::paletteSize() const
{
    return 24 * int(std::max<qint64>(1, value(QStringLiteral("Colors.Regions.Values.groups")).toInteger(1)));
}

Color HostAssets::paletteColor(int index) const
{
    const int size = paletteSize();
    // C++ keeps the sign of a remainder, hence the second step. With 96 colours, -1 becomes 95:
    // row 3, and the hue stored under "24".
    index = ((index % size) + size) % size;
    const int row = index / 24;
    const int hue =
        int(value(QStringLiteral("Colors.Regions.%1.BaseHue").arg(index % 24 + 1, 2, 10, QLatin1Char('0')))
                .toInteger());
    const auto percent = [this](const char *key) {
        return double(value(QStringLiteral("Colors.Regions.Values.") + QLatin1String(key)).toInteger());
    };
    // Clamped because QColor rejects components outside its range: base 60 with a step of 15 would
    // reach 105 in row 3.
    const double saturation =
        std::clamp(percent("baseSaturation") + row * percent("saturationDiff"), 0.0, 100.0);
    const double brightness =
        std::clamp(percent("baseBrightness") - row * percent("brightnessDiff"), 0.0, 100.0);
    const QColor c = QColor::fromHsvF(float(((hue % 360) + 360) % 360 / 360.0), float(saturation / 100),
                                      float(brightness / 100));
    // Whole 8-bit channels, as colours stored in a document would be.
    return Color::srgb(c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0);
}

namespace standin {
namespace {

// Not owned. Until registerAssetManager sets it, the lookups below answer nil and the palette
// answers mid grey.
const HostAssets *g_assets = nullptr;

rt::Value colorForKeyPath(rt::Id, rt::Sel, rt::Id keyPath)
{
    const std::optional<Color> c = g_assets ? g_assets->color(hk::qstr(keyPath)) : std::nullopt;
    return c ? rt::Value(hk::makeColor(*c)) : rt::Value();
}

rt::Value objectForKeyPath(rt::Id, rt::Sel, rt::Id keyPath)
{
    // One branch is a temporary, so the conditional yields a copy, which this reference keeps
    // alive to the end of the function.
    const PlistValue &v = g_assets ? g_assets->value(hk::qstr(keyPath)) : PlistValue();
    return v.isNull() ? rt::Value() : rt::Value(hk::fromPlist(v));
}

Obj paletteColorAtIndex(rt::Id, rt::Sel, std::int64_t index)
{
    return hk::makeColor(g_assets ? g_assets->paletteColor(int(index)) : Color::grey(0.5));
}

// Colours of the root framework's asset catalogue (Assets.car), by name.
rt::Value catalogColorNamed(rt::Id, rt::Sel, rt::Id name)
{
    // Goes through the bundle and NSColor, not g_assets, so it does not depend on the parsed
    // lists.
    const Obj bundle = rt::send<Obj>(rt::lookUpClass("NSBundle"), "bundleWithIdentifier:"_sel,
                                     hk::str("com.apple.music.apps.MAResources").get());
    return rt::send(rt::lookUpClass("NSColor"), "colorNamed:bundle:"_sel, name, bundle.get());
}

Obj sharedManager(rt::Class *self, rt::Sel)
{
    // Made on the first call and shared by all later ones.
    static const Obj manager = rt::createInstance(self);
    return manager;
}

STANDIN_METHODS(kManagerMethods, rt::def<&colorForKeyPath>("colorForKeyPath:"),
                rt::def<&objectForKeyPath>("objectForKeyPath:"),
                rt::def<&paletteColorAtIndex>("paletteColorAtIndex:"),
                rt::def<&catalogColorNamed>("catalogColorNamed:"))
STANDIN_METHODS(kManagerClassMethods, rt::def<&sharedManager>("sharedManager"))

} // namespace
} // namespace standin

// Keeps the pointer without copying, so `assets` has to outlive any message to the manager. It is
// set before the class exists, so the first message already finds its data.
void registerAssetManager(const HostAssets *assets)
{
    standin::g_assets = assets;
    rt::defineClass(
        {"MAAssetManager", "NSObject", standin::kManagerMethods(), standin::kManagerClassMethods()});
}
