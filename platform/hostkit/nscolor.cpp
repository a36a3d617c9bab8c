// NSColor and NSColorSpace. Components are kept as given in their own space and converted only
// when drawn or asked for in another space, so a colour read back from a calibrated bitmap keeps
// the numbers the bitmap holds.

#include "colordata.h"
#include "common/numbers.h"

#include <cmath>

namespace hk {

namespace {

// Calling the slot with an object gives a reference to its ColorData. find gives a pointer that is
// tested for null, so objects passed in as arguments go through find.
IvarSlot<ColorData> g_color;
IvarSlot<ColorModel> g_spaceModel;
// Both class pointers stay null until registerColorClasses has run, so no instance can be created
// before that.
rt::Class *g_colorClass = nullptr;
rt::Class *g_spaceClass = nullptr;

// Stores the four numbers untouched, with no clamping or conversion; the model alone says what
// they mean.
Obj make(ColorModel model, double r, double g, double b, double a)
{
    ColorData d;
    d.model = model;
    d.c[0] = r;
    d.c[1] = g;
    d.c[2] = b;
    d.c[3] = a;
    return makeNSColor(d);
}

ColorData &data(rt::Id self)
{
    return g_color(self);
}

// Luma of the colour's own components, for a grey reading of an RGB colour.
double lumaOf(const ColorData &d)
{
    // The weights add up to 1, so equal components come back as their own value: 0.5, 0.5, 0.5
    // gives 0.5, while 1, 0, 0 gives 0.2126.
    return 0.2126 * d.c[0] + 0.7152 * d.c[1] + 0.0722 * d.c[2];
}

// Works on the stored numbers without going to sRGB, so one visible colour held in two spaces can
// give two readings.
void hsb(const ColorData &d, double &h, double &s, double &v)
{
    const std::array<double, 3> hsb = numbers::hsbFromRgb(d.c[0], d.c[1], d.c[2]);
    h = hsb[0];
    s = hsb[1];
    v = hsb[2];
}

Obj rgb(rt::Class *, rt::Sel, double r, double g, double b, double a)
{
    return make(ColorModel::SRGB, r, g, b, a);
}
Obj calibratedRgb(rt::Class *, rt::Sel, double r, double g, double b, double a)
{
    return make(ColorModel::GenericRGB, r, g, b, a);
}
Obj deviceRgb(rt::Class *, rt::Sel, double r, double g, double b, double a)
{
    return make(ColorModel::DeviceRGB, r, g, b, a);
}
Obj p3(rt::Class *, rt::Sel, double r, double g, double b, double a)
{
    return make(ColorModel::DisplayP3, r, g, b, a);
}
// The white is repeated in all three colour slots so that the red, green, blue and hue getters
// work on a grey without a special case. White 0.25 is stored as 0.25, 0.25, 0.25 plus alpha.
Obj white(rt::Class *, rt::Sel, double w, double a)
{
    return make(ColorModel::GenericGray, w, w, w, a);
}
Obj deviceWhite(rt::Class *, rt::Sel, double w, double a)
{
    return make(ColorModel::DeviceGray, w, w, w, a);
}

// The hue conversion is given no colour space. Hue 0 with saturation 1 and brightness 1 becomes 1,
// 0, 0 for each model, and only the model attached to the numbers differs.
Obj hueColor(ColorModel model, double h, double s, double v, double a)
{
    const auto [r, g, b] = numbers::rgbFromHsb(h, s, v);
    return make(model, r, g, b, a);
}
Obj hue(rt::Class *, rt::Sel, double h, double s, double v, double a)
{
    return hueColor(ColorModel::SRGB, h, s, v, a);
}
Obj calibratedHue(rt::Class *, rt::Sel, double h, double s, double v, double a)
{
    return hueColor(ColorModel::GenericRGB, h, s, v, a);
}
Obj deviceHue(rt::Class *, rt::Sel, double h, double s, double v, double a)
{
    return hueColor(ColorModel::DeviceRGB, h, s, v, a);
}

// Copies the data of the CGColor whole, model included, so nothing is converted on the way in. An
// object without such data gives nil.
rt::Value withCGColor(rt::Class *, rt::Sel, rt::Id cg)
{
    const ColorData *d = cgColorData(cg);
    return d ? rt::Value(makeNSColor(*d)) : rt::Value();
}

// "#$assets-mainBundleID" is the main bundle's catalogue; "#$assets-<identifier>" a bundle's.
Obj bundleForCatalog(const QString &catalog)
{
    static const QString prefix = QStringLiteral("#$assets-");
    // A name without the prefix gives a null bundle, which colorOfBundle turns into nil. With it,
    // "#$assets-abc" leaves "abc" to look up.
    if (!catalog.startsWith(prefix))
        return {};
    const QString id = catalog.mid(prefix.size());
    rt::Class *bundleClass = requireClass("NSBundle");
    if (id == u"mainBundleID")
        return rt::send<Obj>(bundleClass, "mainBundle"_sel);
    return rt::send<Obj>(bundleClass, "bundleWithIdentifier:"_sel, str(id).get());
}

rt::Value colorOfBundle(const Obj &bundle, const QString &catalog, const QString &name)
{
    if (!bundle)
        return {};
    std::optional<ColorData> d = catalogColor(bundle, name);
    if (!d)
        return {};
    // The components come from the catalogue, and the two names are kept beside them for
    // catalogNameComponent, colorNameComponent and description. The flag also makes type answer 2.
    d->catalog = true;
    d->catalogName = catalog;
    d->colorName = name;
    return makeNSColor(*d);
}

rt::Value catalogNameColor(rt::Class *, rt::Sel, rt::Id catalogName, rt::Id colorName)
{
    const QString catalog = qstr(catalogName);
    return colorOfBundle(bundleForCatalog(catalog), catalog, qstr(colorName));
}

// Builds the form that bundleForCatalog parses, so a name read from a colour can be given back to
// catalogNameColor. A null bundle counts as the main one.
QString catalogNameOf(rt::Id bundle)
{
    Obj main = rt::send<Obj>(requireClass("NSBundle"), "mainBundle"_sel);
    if (!bundle || bundle == main.get())
        return QStringLiteral("#$assets-mainBundleID");
    return QStringLiteral("#$assets-") + qstr(rt::send<Obj>(bundle, "bundleIdentifier"_sel));
}

rt::Value colorNamedBundle(rt::Class *, rt::Sel, rt::Id name, rt::Id bundle)
{
    Obj b(bundle);
    if (!b)
        b = rt::send<Obj>(requireClass("NSBundle"), "mainBundle"_sel);
    if (!b)
        return {};
    // The bundle given is the catalogue's: not found again by its identifier.
    return colorOfBundle(b, catalogNameOf(b), qstr(name));
}
rt::Value colorNamed(rt::Class *self, rt::Sel, rt::Id name)
{
    return colorNamedBundle(self, {}, name, nullptr);
}

// The fixed colours are built anew on each call and are not catalogue colours, so type answers 0
// for them.
Obj black(rt::Class *, rt::Sel)
{
    return make(ColorModel::GenericGray, 0, 0, 0, 1);
}
Obj whiteColor(rt::Class *, rt::Sel)
{
    return make(ColorModel::GenericGray, 1, 1, 1, 1);
}
Obj clear(rt::Class *, rt::Sel)
{
    return make(ColorModel::GenericGray, 0, 0, 0, 0);
}
Obj gray(rt::Class *, rt::Sel)
{
    return make(ColorModel::GenericGray, 0.5, 0.5, 0.5, 1);
}
Obj darkGray(rt::Class *, rt::Sel)
{
    // The division must be in floating point: 1 / 3 in integers would give 0, which is black.
    return make(ColorModel::GenericGray, 1.0 / 3, 1.0 / 3, 1.0 / 3, 1);
}
Obj lightGray(rt::Class *, rt::Sel)
{
    return make(ColorModel::GenericGray, 2.0 / 3, 2.0 / 3, 2.0 / 3, 1);
}
Obj redColorC(rt::Class *, rt::Sel)
{
    return make(ColorModel::SRGB, 1, 0, 0, 1);
}
Obj greenColorC(rt::Class *, rt::Sel)
{
    return make(ColorModel::SRGB, 0, 1, 0, 1);
}
Obj blueColorC(rt::Class *, rt::Sel)
{
    return make(ColorModel::SRGB, 0, 0, 1, 1);
}
Obj yellow(rt::Class *, rt::Sel)
{
    return make(ColorModel::SRGB, 1, 1, 0, 1);
}
// The few system colours the controls here draw with.
Obj textColor(rt::Class *, rt::Sel)
{
    return make(ColorModel::GenericGray, 0, 0, 0, 1);
}
Obj labelColor(rt::Class *, rt::Sel)
{
    return make(ColorModel::GenericGray, 0, 0, 0, 0.85);
}
Obj windowBackground(rt::Class *, rt::Sel)
{
    return make(ColorModel::GenericGray, 0.93, 0.93, 0.93, 1);
}
Obj controlBackground(rt::Class *, rt::Sel)
{
    return make(ColorModel::GenericGray, 1, 1, 1, 1);
}
Obj textBackground(rt::Class *, rt::Sel)
{
    return make(ColorModel::GenericGray, 1, 1, 1, 1);
}
Obj gridColor(rt::Class *, rt::Sel)
{
    return make(ColorModel::GenericGray, 0.8, 0.8, 0.8, 1);
}

// The component getters return the stored number in the colour's own space. A caller that wants
// sRGB values has to convert first with colorUsingColorSpace:.
double red(rt::Id self, rt::Sel)
{
    return data(self).c[0];
}
double green(rt::Id self, rt::Sel)
{
    return data(self).c[1];
}
double blue(rt::Id self, rt::Sel)
{
    return data(self).c[2];
}
double alpha(rt::Id self, rt::Sel)
{
    return data(self).c[3];
}
// A grey has its white in slot 0. Other models get the luma of their unconverted components: sRGB
// green 0, 1, 0 reads as 0.7152.
double whiteComponent(rt::Id self, rt::Sel)
{
    return data(self).isGray() ? data(self).c[0] : lumaOf(data(self));
}
double hueC(rt::Id self, rt::Sel)
{
    double h, s, v;
    hsb(data(self), h, s, v);
    return h;
}
double saturationC(rt::Id self, rt::Sel)
{
    double h, s, v;
    hsb(data(self), h, s, v);
    return s;
}
double brightnessC(rt::Id self, rt::Sel)
{
    double h, s, v;
    hsb(data(self), h, s, v);
    return v;
}

// Each out pointer may be null when the caller does not want that value.
void getRgba(rt::Id self, rt::Sel, double *r, double *g, double *b, double *a)
{
    const ColorData &d = data(self);
    for (auto [out, v] : {std::pair{r, d.c[0]}, {g, d.c[1]}, {b, d.c[2]}, {a, d.c[3]}})
        if (out)
            *out = v;
}
void getWhite(rt::Id self, rt::Sel, double *w, double *a)
{
    if (w)
        *w = whiteComponent(self, {});
    if (a)
        *a = data(self).c[3];
}
void getHsba(rt::Id self, rt::Sel, double *h, double *s, double *v, double *a)
{
    double hh, ss, vv;
    hsb(data(self), hh, ss, vv);
    for (auto [out, x] : {std::pair{h, hh}, {s, ss}, {v, vv}, {a, data(self).c[3]}})
        if (out)
            *out = x;
}

// Alpha counts here: a grey has white and alpha, an RGB colour three channels and alpha.
// NSColorSpace leaves alpha out and answers 1 or 3.
std::int64_t numberOfComponents(rt::Id self, rt::Sel)
{
    return data(self).isGray() ? 2 : 4;
}
std::int64_t type(rt::Id self, rt::Sel)
{
    return data(self).catalog ? 2 : 0;
}
rt::Value catalogNameComponent(rt::Id self, rt::Sel)
{
    return data(self).catalog ? rt::Value(str(data(self).catalogName)) : rt::Value();
}
rt::Value colorNameComponent(rt::Id self, rt::Sel)
{
    return data(self).catalog ? rt::Value(str(data(self).colorName)) : rt::Value();
}

// SRGB and DisplayP3 share one name, so that name cannot be mapped back to a model.
// usingColorSpaceName tries just the other four.
const char *spaceName(ColorModel m)
{
    switch (m) {
    case ColorModel::GenericRGB:
        return "NSCalibratedRGBColorSpace";
    case ColorModel::DeviceRGB:
        return "NSDeviceRGBColorSpace";
    case ColorModel::GenericGray:
        return "NSCalibratedWhiteColorSpace";
    case ColorModel::DeviceGray:
        return "NSDeviceWhiteColorSpace";
    case ColorModel::SRGB:
    case ColorModel::DisplayP3:
        return "NSCustomColorSpace";
    }
    return "NSCustomColorSpace";
}

Obj colorSpaceName(rt::Id self, rt::Sel)
{
    // The catalogue flag wins over the model: a catalogue colour held in sRGB reports
    // NSNamedColorSpace, though colorSpace still returns the sRGB space object.
    return str(data(self).catalog ? "NSNamedColorSpace" : spaceName(data(self).model));
}

Obj spaceFor(ColorModel m);
Obj colorSpace(rt::Id self, rt::Sel)
{
    return spaceFor(data(self).model);
}

Obj withAlpha(rt::Id self, rt::Sel, double a)
{
    ColorData d = data(self);
    // The changed colour no longer stands for the catalogue's entry. With the flag off, type
    // answers 0 and both name getters give nil.
    d.catalog = false;
    d.c[3] = a;
    return makeNSColor(d);
}

// The same colour in another model, through sRGB (or the calibrated space) in double precision.
ColorData convert(const ColorData &from, ColorModel to)
{
    // When the model already matches, the numbers pass through with no rounding. A catalogue
    // colour takes the long way even then, so that it comes out in a fresh ColorData without its
    // catalogue names.
    if (from.model == to && !from.catalog)
        return from;
    ColorData d;
    d.model = to;
    d.c[3] = from.c[3];
    const Color s = from.srgb();
    switch (to) {
    case ColorModel::SRGB:
    case ColorModel::DeviceRGB:
        d.c[0] = s.r, d.c[1] = s.g, d.c[2] = s.b;
        break;
    case ColorModel::GenericRGB: {
        const Color c = from.color().toCalibrated();
        d.c[0] = c.r, d.c[1] = c.g, d.c[2] = c.b;
        break;
    }
    case ColorModel::DisplayP3: {
        const Color c = s.toDisplayP3();
        d.c[0] = c.r, d.c[1] = c.g, d.c[2] = c.b;
        break;
    }
    case ColorModel::DeviceGray:
    case ColorModel::GenericGray: {
        // A grey keeps its number when it moves between the device and generic models: 0.5 stays
        // 0.5. Other colours are weighed in sRGB, so sRGB blue 0, 0, 1 becomes 0.0722.
        const double w = from.isGray() ? from.c[0] : 0.2126 * s.r + 0.7152 * s.g + 0.0722 * s.b;
        d.c[0] = d.c[1] = d.c[2] = w;
        break;
    }
    }
    return d;
}

rt::Value usingColorSpace(rt::Id self, rt::Sel, rt::Id space)
{
    const ColorModel *m = g_spaceModel.find(space);
    return m ? rt::Value(makeNSColor(convert(data(self), *m))) : rt::Value();
}

rt::Value usingColorSpaceName(rt::Id self, rt::Sel, rt::Id name)
{
    // These four models have a name of their own. Any other name, NSCustomColorSpace and
    // NSNamedColorSpace included, falls out of the loop to nil.
    for (ColorModel m :
         {ColorModel::GenericRGB, ColorModel::DeviceRGB, ColorModel::GenericGray, ColorModel::DeviceGray})
        if (qstr(name) == QLatin1String(spaceName(m)))
            return makeNSColor(convert(data(self), m));
    return {};
}

// Type 2 can be had only from a colour that already came from a catalogue, since no name can be
// worked out from components. Any other value of t gives a new colour with the same model and
// numbers and the names removed.
rt::Value usingType(rt::Id self, rt::Sel, std::int64_t t)
{
    if (t == 2)
        return data(self).catalog ? rt::Value(self) : rt::Value();
    ColorData d = data(self);
    d.catalog = false;
    d.catalogName.clear();
    d.colorName.clear();
    return makeNSColor(d);
}

Obj cgColor(rt::Id self, rt::Sel)
{
    return makeCGColorFrom(data(self));
}
void set(rt::Id self, rt::Sel)
{
    setCurrentContextColor(data(self), true, true);
}
void setFill(rt::Id self, rt::Sel)
{
    setCurrentContextColor(data(self), true, false);
}
void setStroke(rt::Id self, rt::Sel)
{
    setCurrentContextColor(data(self), false, true);
}

bool isEqual(rt::Id self, rt::Sel, rt::Id other)
{
    // The same object is equal without a look at its data. An object that is not an NSColor has no
    // slot data and compares unequal.
    const ColorData *o = g_color.find(other);
    return self == other || (o && *o == data(self));
}
std::int64_t hash(rt::Id self, rt::Sel)
{
    const ColorData &d = data(self);
    // Model and catalogue names are left out, so colours that differ only there share a hash and
    // isEqual has to tell them apart. The shifts make channel order count; without them, swapping
    // red and green would give the same hash.
    return qint64(qHash(d.c[0]) ^ (qHash(d.c[1]) << 1) ^ (qHash(d.c[2]) << 2) ^ (qHash(d.c[3]) << 3));
}
rt::Id copyWithZone(rt::Id self, rt::Sel, rt::Id)
{
    // None of the registered methods alters a colour once it is made, so the receiver can serve as
    // its own copy. A setter added to kMethods would break this.
    return self;
}

Obj description(rt::Id self, rt::Sel)
{
    const ColorData &d = data(self);
    const QString n = [&] {
        switch (d.model) {
        case ColorModel::SRGB:
            return QStringLiteral("sRGB");
        case ColorModel::GenericRGB:
            return QStringLiteral("Generic RGB");
        case ColorModel::DeviceRGB:
            return QStringLiteral("Device RGB");
        case ColorModel::GenericGray:
            return QStringLiteral("Generic Gray");
        case ColorModel::DeviceGray:
            return QStringLiteral("Device Gray");
        case ColorModel::DisplayP3:
            return QStringLiteral("Display P3");
        }
        return QString();
    }();
    // The two-argument arg fills both places in one pass, so a percent sign in the catalogue name
    // is not taken for a place marker.
    if (d.catalog)
        return str(QStringLiteral("Catalog color: %1 %2").arg(d.catalogName, d.colorName));
    if (d.isGray())
        return str(QStringLiteral("%1 colorspace %2 %3").arg(n).arg(d.c[0]).arg(d.c[3]));
    return str(
        QStringLiteral("%1 colorspace %2 %3 %4 %5").arg(n).arg(d.c[0]).arg(d.c[1]).arg(d.c[2]).arg(d.c[3]));
}

// NSColorSpace
Obj spaceFor(ColorModel m)
{
    // There is one shared object per model, so repeated calls for SRGB return the same pointer.
    // The objects are made on the first call, which needs g_spaceClass to be registered by then.
    static Obj spaces[6];
    static rt::OnceToken token;
    rt::once(token, [] {
        // The index doubles as the enumerator value, so ColorModel must run from 0 to 5 without
        // gaps. A seventh model needs both sixes raised, or the return below would read past the
        // array.
        for (int i = 0; i < 6; ++i) {
            spaces[i] = rt::createInstance(g_spaceClass);
            g_spaceModel(spaces[i]) = ColorModel(i);
        }
    });
    return spaces[int(m)];
}
Obj sRGBSpace(rt::Class *, rt::Sel)
{
    return spaceFor(ColorModel::SRGB);
}
Obj genericRGBSpace(rt::Class *, rt::Sel)
{
    return spaceFor(ColorModel::GenericRGB);
}
Obj deviceRGBSpace(rt::Class *, rt::Sel)
{
    return spaceFor(ColorModel::DeviceRGB);
}
Obj genericGraySpace(rt::Class *, rt::Sel)
{
    return spaceFor(ColorModel::GenericGray);
}
Obj deviceGraySpace(rt::Class *, rt::Sel)
{
    return spaceFor(ColorModel::DeviceGray);
}
Obj displayP3Space(rt::Class *, rt::Sel)
{
    return spaceFor(ColorModel::DisplayP3);
}
std::int64_t spaceModel(rt::Id self, rt::Sel)
{
    const ColorModel m = g_spaceModel(self);
    return m == ColorModel::GenericGray || m == ColorModel::DeviceGray ? 0 : 1; // grey 0, RGB 1
}
std::int64_t spaceComponents(rt::Id self, rt::Sel)
{
    return spaceModel(self, {}) == 0 ? 1 : 3;
}

HK_METHODS(kMethods, rt::def<&red>("redComponent"), rt::def<&green>("greenComponent"),
           rt::def<&blue>("blueComponent"), rt::def<&alpha>("alphaComponent"),
           rt::def<&whiteComponent>("whiteComponent"), rt::def<&hueC>("hueComponent"),
           rt::def<&saturationC>("saturationComponent"), rt::def<&brightnessC>("brightnessComponent"),
           rt::def<&getRgba>("getRed:green:blue:alpha:"), rt::def<&getWhite>("getWhite:alpha:"),
           rt::def<&getHsba>("getHue:saturation:brightness:alpha:"),
           rt::def<&numberOfComponents>("numberOfComponents"), rt::def<&type>("type"),
           rt::def<&catalogNameComponent>("catalogNameComponent"),
           rt::def<&colorNameComponent>("colorNameComponent"), rt::def<&colorSpaceName>("colorSpaceName"),
           rt::def<&colorSpace>("colorSpace"), rt::def<&withAlpha>("colorWithAlphaComponent:"),
           rt::def<&usingColorSpace>("colorUsingColorSpace:"),
           rt::def<&usingColorSpaceName>("colorUsingColorSpaceName:"), rt::def<&usingType>("colorUsingType:"),
           rt::def<&cgColor>("CGColor"), rt::def<&set>("set"), rt::def<&setFill>("setFill"),
           rt::def<&setStroke>("setStroke"), rt::def<&isEqual>("isEqual:"), rt::def<&hash>("hash"),
           rt::def<&copyWithZone>("copyWithZone:"), rt::def<&description>("description"))

HK_METHODS(kClassMethods, rt::def<&rgb>("colorWithRed:green:blue:alpha:"),
           rt::def<&rgb>("colorWithSRGBRed:green:blue:alpha:"),
           rt::def<&calibratedRgb>("colorWithCalibratedRed:green:blue:alpha:"),
           rt::def<&deviceRgb>("colorWithDeviceRed:green:blue:alpha:"),
           rt::def<&p3>("colorWithDisplayP3Red:green:blue:alpha:"), rt::def<&white>("colorWithWhite:alpha:"),
           rt::def<&white>("colorWithCalibratedWhite:alpha:"),
           rt::def<&deviceWhite>("colorWithDeviceWhite:alpha:"),
           rt::def<&hue>("colorWithHue:saturation:brightness:alpha:"),
           rt::def<&calibratedHue>("colorWithCalibratedHue:saturation:brightness:alpha:"),
           rt::def<&deviceHue>("colorWithDeviceHue:saturation:brightness:alpha:"),
           rt::def<&withCGColor>("colorWithCGColor:"),
           rt::def<&catalogNameColor>("colorWithCatalogName:colorName:"), rt::def<&colorNamed>("colorNamed:"),
           rt::def<&colorNamedBundle>("colorNamed:bundle:"), rt::def<&black>("blackColor"),
           rt::def<&whiteColor>("whiteColor"), rt::def<&clear>("clearColor"), rt::def<&gray>("grayColor"),
           rt::def<&darkGray>("darkGrayColor"), rt::def<&lightGray>("lightGrayColor"),
           rt::def<&redColorC>("redColor"), rt::def<&greenColorC>("greenColor"),
           rt::def<&blueColorC>("blueColor"), rt::def<&yellow>("yellowColor"),
           rt::def<&textColor>("textColor"), rt::def<&labelColor>("labelColor"),
           rt::def<&windowBackground>("windowBackgroundColor"),
           rt::def<&controlBackground>("controlBackgroundColor"),
           rt::def<&textBackground>("textBackgroundColor"), rt::def<&gridColor>("gridColor"))

HK_METHODS(kSpaceMethods, rt::def<&spaceModel>("colorSpaceModel"),
           rt::def<&spaceComponents>("numberOfColorComponents"))
HK_METHODS(kSpaceClassMethods, rt::def<&sRGBSpace>("sRGBColorSpace"),
           rt::def<&genericRGBSpace>("genericRGBColorSpace"), rt::def<&deviceRGBSpace>("deviceRGBColorSpace"),
           rt::def<&genericGraySpace>("genericGrayColorSpace"),
           rt::def<&deviceGraySpace>("deviceGrayColorSpace"), rt::def<&displayP3Space>("displayP3ColorSpace"))

} // namespace

// Gives the stored numbers their meaning as a Color. DeviceRGB is taken as sRGB. DeviceGray
// becomes three equal sRGB channels, whereas GenericGray goes through Color::grey, so the two grey
// models are kept apart here.
Color ColorData::color() const
{
    switch (model) {
    case ColorModel::SRGB:
    case ColorModel::DeviceRGB:
        return Color::srgb(c[0], c[1], c[2], c[3]);
    case ColorModel::GenericRGB:
        return Color::calibrated(c[0], c[1], c[2], c[3]);
    case ColorModel::GenericGray:
        return Color::grey(c[0], c[3]);
    case ColorModel::DeviceGray:
        return Color::srgb(c[0], c[0], c[0], c[3]);
    case ColorModel::DisplayP3:
        return Color{c[0], c[1], c[2], c[3], Color::Space::DisplayP3};
    }
    return {};
}

// A conversion that yields nothing ends in a default Color, and the caller is not told.
Color ColorData::srgb() const
{
    return color().toSRGB().value_or(Color{});
}

// Goes the opposite way to color(), but the device models are not recovered: a DeviceRGB colour
// sent through both comes back as SRGB.
ColorData colorDataFrom(const Color &color)
{
    ColorData d;
    d.model = color.space == Color::Space::Calibrated  ? ColorModel::GenericRGB
              : color.space == Color::Space::Grey      ? ColorModel::GenericGray
              : color.space == Color::Space::DisplayP3 ? ColorModel::DisplayP3
                                                       : ColorModel::SRGB;
    d.c[0] = color.r;
    d.c[1] = color.space == Color::Space::Grey ? color.r : color.g;
    d.c[2] = color.space == Color::Space::Grey ? color.r : color.b;
    d.c[3] = color.a;
    return d;
}

// Null for anything but an NSColor. The pointer leads to the object's own data, so it is good only
// while the object lives, and a write through it changes the colour for everyone who holds it.
ColorData *nsColorData(rt::Id object)
{
    return g_color.find(object);
}

Obj makeNSColor(const ColorData &d)
{
    // Has to come first, because g_colorClass is null until the classes are registered.
    ensureRegistered();
    Obj o = rt::createInstance(g_colorClass);
    g_color(o) = d;
    return o;
}

void registerColorClasses()
{
    g_colorClass = rt::ClassBuilder("NSColor", rt::rootClass())
                       .ivar<ColorData>("_hkColor")
                       .methods(kMethods())
                       .classMethods(kClassMethods())
                       .registerClass();
    // The slot can be bound only once the class exists, and the name must match the one given to
    // ivar above.
    g_color.bind(g_colorClass, "_hkColor");
    g_spaceClass = rt::ClassBuilder("NSColorSpace", rt::rootClass())
                       .ivar<ColorModel>("_hkModel")
                       .methods(kSpaceMethods())
                       .classMethods(kSpaceClassMethods())
                       .registerClass();
    g_spaceModel.bind(g_spaceClass, "_hkModel");
}

Obj makeColor(const Color &color)
{
    return makeNSColor(colorDataFrom(color));
}
Obj makeColor(ColorModel model, double r, double g, double b, double a)
{
    ensureRegistered();
    return make(model, r, g, b, a);
}

// Accepts an NSColor or a CGColor and leaves the colour in its own space. nullopt means the object
// is neither.
std::optional<Color> colorOf(rt::Id object)
{
    if (const ColorData *d = nsColorData(object))
        return d->color();
    if (const ColorData *d = cgColorData(object))
        return d->color();
    return std::nullopt;
}

// An object that is not a colour and a colour with no sRGB form both end in a default Color. Use
// colorOf where the difference matters.
Color srgbOf(rt::Id object)
{
    if (const std::optional<Color> c = colorOf(object))
        return c->toSRGB().value_or(Color{});
    return Color{};
}

} // namespace hk
