// NSFont and NSParagraphStyle. Every font is drawn in DejaVu Sans (bold where asked): the one
// font the host process carries, so text looks the same on every machine.

#include "accessors.h"
#include "textdata.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <cmath>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace hk {

namespace {

// Provides font and paragraph style objects, and the measuring that text drawing relies on. A font
// object carries just a name, a size and a bold flag; qfont turns the last two into a Qt font, and
// metrics and textAdvance measure with it, keeping results per thread. The name is reported back
// to callers but has no effect on drawing. Paragraph styles are two integers in separate slots,
// and the mutable class adds only setters. registerFontClasses has to run before a slot is used,
// which makeFont ensures for fonts.
IvarSlot<FontData> g_font;
IvarSlot<std::int64_t> g_alignment;
IvarSlot<std::int64_t> g_lineBreak;
rt::Class *g_fontClass = nullptr;
rt::Class *g_styleClass = nullptr;
rt::Class *g_mutableStyleClass = nullptr;

// Needs the application object to exist before the first call, since Qt's font database depends on
// it and call_once runs the body a single time, even if it returns early.
void loadFontFiles()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (!QGuiApplication::instance())
            return;
        for (const char *file : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                 "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"})
            QFontDatabase::addApplicationFont(QString::fromLatin1(file));
    });
}

Obj systemFont(rt::Class *, rt::Sel, double size)
{
    return makeFont({QStringLiteral(".AppleSystemUIFont"), size, false});
}
Obj boldSystemFont(rt::Class *, rt::Sel, double size)
{
    return makeFont({QStringLiteral(".AppleSystemUIFontBold"), size, true});
}
// Any name that is not empty is accepted. A size of zero or less becomes 12, and bold is read from
// the name with case respected: Helvetica-Bold is bold, helvetica-bold is not.
rt::Value fontWithName(rt::Class *, rt::Sel, rt::Id name, double size)
{
    const QString n = qstr(name);
    if (n.isEmpty())
        return {};
    return makeFont({n, size > 0 ? size : 12, n.contains(QLatin1String("Bold"))});
}
double systemFontSize(rt::Class *, rt::Sel)
{
    return 13;
}
double smallSystemFontSize(rt::Class *, rt::Sel)
{
    return 11;
}
double labelFontSize(rt::Class *, rt::Sel)
{
    return 10;
}

const FontData &font(rt::Id self)
{
    return g_font(self);
}
Obj fontName(rt::Id self, rt::Sel)
{
    return str(font(self).name);
}
// The same for every font, matching the one family that qfont selects.
Obj familyName(rt::Id, rt::Sel)
{
    return str("DejaVu Sans");
}
double ascender(rt::Id self, rt::Sel)
{
    return metrics(font(self)).ascent();
}
// Qt gives the descent as a positive distance below the baseline, while the platform expects a
// negative coordinate, hence the sign.
double descender(rt::Id self, rt::Sel)
{
    return -metrics(font(self)).descent();
}
double leading(rt::Id self, rt::Sel)
{
    return metrics(font(self)).leading();
}
double capHeight(rt::Id self, rt::Sel)
{
    return metrics(font(self)).capHeight();
}
double xHeight(rt::Id self, rt::Sel)
{
    return metrics(font(self)).xHeight();
}
// From the descender to the ascender over the widest glyph.
NSRect boundingRectForFont(rt::Id self, rt::Sel)
{
    const QFontMetricsF m = metrics(font(self));
    // With ascent 11, descent 3 and widest glyph 20 this is x 0, y -3, width 20, height 14.
    return NSMakeRect(0, -m.descent(), m.maxWidth(), m.ascent() + m.descent());
}
// Compares all three fields, so two fonts that look alike but differ in name are unequal.
bool fontIsEqual(rt::Id self, rt::Sel, rt::Id other)
{
    const FontData *o = g_font.find(other);
    return self == other || (o && o->name == font(self).name && o->pointSize == font(self).pointSize &&
                             o->bold == font(self).bold);
}
// Leaves out the bold flag, which is allowed: equal fonts still hash alike, and a regular and a
// bold font of one name and size merely collide.
std::int64_t fontHash(rt::Id self, rt::Sel)
{
    return qint64(qHash(font(self).name) ^ qHash(font(self).pointSize));
}
// Fonts have no setters, so sharing the object serves as a copy.
rt::Id copyWithZone(rt::Id self, rt::Sel, rt::Id)
{
    return self;
}
Obj fontDescription(rt::Id self, rt::Sel)
{
    return str(QStringLiteral("\"%1 %2pt.\"").arg(font(self).name).arg(font(self).pointSize));
}

// Does not send init, so both slots are written here explicitly.
Obj makeStyle(rt::Class *cls, std::int64_t alignment, std::int64_t lineBreak)
{
    Obj s = rt::createInstance(cls);
    g_alignment(s) = alignment;
    g_lineBreak(s) = lineBreak;
    return s;
}
Obj defaultStyle(rt::Class *, rt::Sel)
{
    return makeStyle(g_styleClass, 4, 0);
}
rt::Id styleInit(rt::Id self, rt::Sel)
{
    g_alignment(self) = 4; // natural
    return self;
}
std::int64_t alignment(rt::Id self, rt::Sel)
{
    return g_alignment(self);
}
void setAlignment(rt::Id self, rt::Sel, std::int64_t a)
{
    g_alignment(self) = a;
}
std::int64_t lineBreakMode(rt::Id self, rt::Sel)
{
    return g_lineBreak(self);
}
void setLineBreakMode(rt::Id self, rt::Sel, std::int64_t m)
{
    g_lineBreak(self) = m;
}
// An object of exactly the immutable class returns itself; a mutable one gives an immutable
// snapshot that later setter calls do not reach.
rt::Value styleCopy(rt::Id self, rt::Sel, rt::Id)
{
    if (rt::classOf(self) == g_styleClass)
        return rt::Value(self);
    return makeStyle(g_styleClass, g_alignment(self), g_lineBreak(self));
}
Obj styleMutableCopy(rt::Id self, rt::Sel, rt::Id)
{
    return makeStyle(g_mutableStyleClass, g_alignment(self), g_lineBreak(self));
}
// Finding the alignment slot shows that other is a paragraph style, and only then are its values
// read. A mutable and an immutable style with the same values are equal.
bool styleIsEqual(rt::Id self, rt::Sel, rt::Id other)
{
    return self == other || (g_alignment.find(other) && g_alignment(other) == g_alignment(self) &&
                             g_lineBreak(other) == g_lineBreak(self));
}
// Equal styles share their alignment, so this is consistent with styleIsEqual even though the line
// break mode is not included.
std::int64_t styleHash(rt::Id self, rt::Sel)
{
    return g_alignment(self);
}

HK_METHODS(kFontMethods, getter<g_font, &FontData::pointSize>("pointSize"), rt::def<&fontName>("fontName"),
           rt::def<&familyName>("familyName"), rt::def<&ascender>("ascender"),
           rt::def<&descender>("descender"), rt::def<&leading>("leading"), rt::def<&capHeight>("capHeight"),
           rt::def<&xHeight>("xHeight"), rt::def<&boundingRectForFont>("boundingRectForFont"),
           rt::def<&fontIsEqual>("isEqual:"), rt::def<&fontHash>("hash"),
           rt::def<&copyWithZone>("copyWithZone:"), rt::def<&fontDescription>("description"))
HK_METHODS(kFontClassMethods, rt::def<&systemFont>("systemFontOfSize:"),
           rt::def<&boldSystemFont>("boldSystemFontOfSize:"), rt::def<&fontWithName>("fontWithName:size:"),
           rt::def<&systemFontSize>("systemFontSize"), rt::def<&smallSystemFontSize>("smallSystemFontSize"),
           rt::def<&labelFontSize>("labelFontSize"))
HK_METHODS(kStyleMethods, rt::def<&styleInit>("init"), rt::def<&alignment>("alignment"),
           rt::def<&lineBreakMode>("lineBreakMode"), rt::def<&styleCopy>("copyWithZone:"),
           rt::def<&styleMutableCopy>("mutableCopyWithZone:"), rt::def<&styleIsEqual>("isEqual:"),
           rt::def<&styleHash>("hash"))
HK_METHODS(kStyleClassMethods, rt::def<&defaultStyle>("defaultParagraphStyle"))
HK_METHODS(kMutableStyleMethods, rt::def<&setAlignment>("setAlignment:"),
           rt::def<&setLineBreakMode>("setLineBreakMode:"))

} // namespace

void registerFontClasses()
{
    g_fontClass = rt::ClassBuilder("NSFont", rt::rootClass())
                      .ivar<FontData>("_hkFont")
                      .methods(kFontMethods())
                      .classMethods(kFontClassMethods())
                      .registerClass();
    g_font.bind(g_fontClass, "_hkFont");
    g_styleClass = rt::ClassBuilder("NSParagraphStyle", rt::rootClass())
                       .ivar<std::int64_t>("_hkAlignment")
                       .ivar<std::int64_t>("_hkLineBreakMode")
                       .methods(kStyleMethods())
                       .classMethods(kStyleClassMethods())
                       .registerClass();
    // Both slots are bound on the base class; the mutable subclass inherits the storage and needs
    // no binding of its own.
    g_alignment.bind(g_styleClass, "_hkAlignment");
    g_lineBreak.bind(g_styleClass, "_hkLineBreakMode");
    g_mutableStyleClass = rt::ClassBuilder("NSMutableParagraphStyle", g_styleClass)
                              .methods(kMutableStyleMethods())
                              .registerClass();
}

// Null when the object is not a font, so it doubles as a type test. The pointer leads into the
// object's own storage and must not outlive it.
FontData *fontData(rt::Id f)
{
    return g_font.find(f);
}

// The way every font here is created. Registration comes first because g_fontClass is null until
// then.
Obj makeFont(const FontData &data)
{
    ensureRegistered();
    Obj f = rt::createInstance(g_fontClass);
    g_font(f) = data;
    return f;
}

// The requested name is ignored here; size and weight alone shape the result.
QFont qfont(const FontData &data)
{
    loadFontFiles();
    QFont f(QStringLiteral("DejaVu Sans"));
    // Qt rejects sizes of zero or below, so 0 and -3 both become 0.5 while 12 stays 12. NaN also
    // ends up as 0.5, because the comparison inside max is false for it.
    f.setPointSizeF(std::max(0.5, data.pointSize));
    f.setBold(data.bold);
    // Smoothing, hinting and kerning are all turned off, and each affects the pixels or the
    // widths. Changing one here changes both drawing and measuring.
    f.setStyleStrategy(
        QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias | QFont::PreferMatch));
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

QFontMetricsF metrics(const FontData &data)
{
    // Measured on a 72-dpi device, where a point is a pixel, as images here are.
    static QImage device = [] {
        // One pixel is enough: nothing is drawn on it, and the metrics take only its resolution.
        QImage i(1, 1, QImage::Format_ARGB32_Premultiplied);
        setPointResolution(i);
        return i;
    }();
    // Making a Qt font and its metrics costs more than measuring a word with them, and text is
    // drawn in few sizes: each thread keeps the metrics of those it used (the family never changes).
    constexpr std::size_t kSizesKept = 64;
    thread_local std::map<std::pair<double, bool>, QFontMetricsF> kept;
    // NaN has no place in the ordering a map needs and would seem to match any stored size, so
    // sizes that are not finite skip the table.
    if (!std::isfinite(data.pointSize))
        return QFontMetricsF(qfont(data), &device);
    // The font name is not part of the key because it does not influence the metrics.
    const std::pair<double, bool> key(data.pointSize, data.bold);
    if (const auto it = kept.find(key); it != kept.end())
        return it->second;
    const QFontMetricsF made(qfont(data), &device);
    // Once 64 pairs of size and weight are held, nothing is replaced: a further one is returned
    // but built anew on each call.
    if (kept.size() < kSizesKept)
        kept.emplace(key, made);
    return made;
}

// Width of the text on a single line, in points. The first request for a piece measures it, and
// later ones on the same thread read the table.
double textAdvance(const FontData &font, const QString &text)
{
    // Laying text out shapes every piece, often the same names in every draw; the widths of the
    // pieces a thread measured last are kept.
    struct Key
    {
        // These three fields are all that the width depends on. Anything new that affects it has
        // to join the key, and with it the hash below.
        double pointSize;
        bool bold;
        QString text;
        bool operator==(const Key &) const = default;
    };
    struct KeyHash
    {
        std::size_t operator()(const Key &k) const { return qHashMulti(0, k.pointSize, k.bold, k.text); }
    };
    constexpr std::size_t kPiecesKept = 4096;
    thread_local std::unordered_map<Key, double, KeyHash> kept;
    // NaN is not equal to itself, so such a key would never be found again and each call would add
    // another entry.
    if (!std::isfinite(font.pointSize))
        return metrics(font).horizontalAdvance(text);
    Key key{font.pointSize, font.bold, text};
    if (const auto it = kept.find(key); it != kept.end())
        return it->second;
    const double width = metrics(font).horizontalAdvance(text);
    // A full table is emptied as a whole, with no tracking of which pieces were used last. After
    // 4096 pieces the next new one clears it and becomes its only entry, so it never holds more
    // than 4096.
    if (kept.size() >= kPiecesKept)
        kept.clear();
    kept.emplace(std::move(key), width);
    return width;
}

// The name is what fontName reports; text in it is still drawn in the family set by qfont.
FontData defaultFont()
{
    return {QStringLiteral("Helvetica"), 12, false};
}

// Nil and objects that are not paragraph styles count as natural alignment, the same 4 that a new
// style gets.
std::int64_t paragraphAlignment(rt::Id style)
{
    const std::int64_t *a = g_alignment.find(style);
    return a ? *a : 4;
}

} // namespace hk
