/*
 * Loads a theme's settings from a property list and answers questions about its colours,
 * opacities, options and images from memory. One store serves the whole process: its first use
 * resets the values, drops colours equal to the bundle's defaults, parses the rest and then starts
 * listening for notifications. Window updates use the parsed title colour, while opened documents
 * are passed on to the track colour warning. Settings change only in a load; the image cache fills
 * on demand and has a lock of its own.
 */
#include "themeutility.h"

#include "common/exchangepaths.h"
#include "hostform.h"
#include "hostkit/colors.h"
#include "loaderclass.h"
#include "trackcolorwarning.h"
#include "utility.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <functional>

namespace {

using rt::operator""_sel;

// Finds the bundle that holds both the default settings and the images.
constexpr char kBundleIdentifier[] = "com.veltrosa.tintorahelper";

// Kept even when equal to the bundle's default: the bundle draws these areas itself, so the
// default value must still reach the drawing.
const char *const kKeepList[] = {
    "surroundPannerKnobGridColor",
    "surroundPannerKnobBackgroundColor",
    "On_OffToolbarIcons_OnBackgroundColor",
    "LiveLoopsBackgroundColor",
    "ArrangeWorkspaceColor",
    "ArrangeWorkspaceBrightColor",
    "GlobalTracks_ContentBar_BG",
    "EmptyAreaBelow",
    "InputInstButtonDimTitleColor",
    "LiveLoopsRTBGColor",
    "On_OffToolbarIcons_OffSymbolsColor",
    "On_OffToolbarIcons_OnSymbolsColor",
    "scaleTickMarkHighlightColor",
    "scale0DBTickMarkHighlightColor",
    "scaleNumberHighlightColor",
    "arrangeStripBackgroundColor",
    "arrangeStripHighlightBackgroundColor",
    "arrangeFolderStripBackgroundColor",
    "arrangeFolderSelectedStripBackgroundColor",
    "LibrarySoundPacksFilterPopUpTextColor",
    "normalPeakLevelTitleColor",
    "maxPeakLevelTitleColor",
    "warningPeakLevelTitleColor",
    "GainReductionBackgroundColor",
    "emptySlotSelectedBGColor",
    "emptySlotBGColor",
};

// The suffix completes a settings key such as "useSharedFader?bus"; the number is the track type
// that callers ask about.
struct SharedKey
{
    const char *suffix;
    int trackType;
};
// Bit i of a shared set belongs to kSharedKeys[i].
const SharedKey kSharedKeys[] = {{"audio", 0},  {"instrument", 1}, {"aux", 2},       {"bus", 3},
                                 {"master", 8}, {"folder", 100},   {"stereo_out", 7}};

// Compares the whole key, case included. A key on the list skips the comparison with its default.
bool isKept(const QString &key)
{
    for (const char *kept : kKeepList)
        if (key == QLatin1String(kept))
            return true;
    return false;
}

// The result must be mutable because the filter removes keys from it. It is empty when the file
// cannot be read as a dictionary.
hk::Obj readMutableDictionary(const QString &path)
{
    return rt::send<hk::Obj>(rt::lookUpClass("NSMutableDictionary"), "dictionaryWithContentsOfFile:"_sel,
                             hk::str(path));
}

// Overwrites value even when the key is absent, leaving it empty. Callers share one variable for
// many keys, so they may use it only after a true result.
bool present(rt::Id settings, const char *key, hk::Obj &value)
{
    value = hk::objectForKey(settings, QLatin1String(key));
    return bool(value);
}

// Looks at direct children only. A null view, or one without subviews, gives an empty result, so
// calls can be chained and a missing step simply carries through to the end.
hk::Obj firstSubview(rt::Id view, const std::function<bool(rt::Id)> &matches)
{
    if (!view || !rt::respondsToSelector(view, "subviews"_sel))
        return {};
    for (const hk::Obj &sub : hk::items(rt::send<hk::Obj>(view, "subviews"_sel)))
        if (matches(sub))
            return sub;
    return {};
}

void observerWindowDidUpdate(rt::Id, rt::Sel, rt::Id notification)
{
    ThemeUtility::shared().windowDidUpdate(notification);
}

void observerDocumentDidOpen(rt::Id, rt::Sel, rt::Id notification)
{
    bundle::handleDocumentDidOpen(notification);
}

rt::Class *observerClass()
{
    static rt::OnceToken token;
    static rt::Class *cls = nullptr;
    // The runtime accepts a class name only once, so an existing class of this name is used as it
    // is, and the once token keeps two threads from registering it together.
    rt::once(token, [] {
        cls = rt::lookUpClass("ThemeUtility");
        if (!cls)
            cls = rt::ClassBuilder("ThemeUtility", "NSObject")
                      .method(rt::def<&observerWindowDidUpdate>("windowDidUpdate:"))
                      .method(rt::def<&observerDocumentDidOpen>("handleDocumentDidOpen:"))
                      .registerClass();
    });
    return cls;
}

} // namespace

// Both the reset in load() and the reading of the file go through this list, so a key added here
// gets its default and its value without further changes.
const std::array<const char *, 10> &ThemeUtility::opacityKeys()
{
    static const std::array<const char *, 10> keys = {
        "UseTrackColor_ArrangeOpacity",       "UseTrackColor_ArrangeHighlightedOpacity",
        "UseTrackColor_ArrangeFolderOpacity", "UseTrackColor_ArrangeFolderHighlightedOpacity",
        "UseTrackColor_MixerOpacity",         "UseTrackColor_MixerHighlightedOpacity",
        "UseTrackColor_MixerFolderOpacity",   "UseTrackColor_MixerFolderHighlightedOpacity",
        "UseTrackColor_MixerAuxOpacity",      "UseTrackColor_MixerAuxHighlightedOpacity"};
    return keys;
}

namespace {
// Taken with an exchange, so that one request leads to one reload even when several threads ask
// for the store.
std::atomic<bool> g_reloadOnNextUse{false};
}

ThemeUtility &ThemeUtility::shared()
{
    // Never destroyed: replacing methods may still ask during the host's exit.
    static ThemeUtility *store = new ThemeUtility;
    // Reloading fills the same object, so references handed out earlier see the new values.
    if (g_reloadOnNextUse.exchange(false))
        store->load();
    return *store;
}

void ThemeUtility::reloadOnNextUseForTesting()
{
    g_reloadOnNextUse = true;
}

// Puts every setting back to its default first, because read() touches only what the file holds
// and merely adds bits to the shared sets. Without the reset, a key removed from the file would
// keep its old value after a reload.
void ThemeUtility::load()
{
    m_colorCollection.clear();
    m_useImagesToDraw = false;
    m_useTrackColorAsStripBackground = false;
    m_useCalibratedColor = false;
    m_useTrackColorAsArrangeStripBackground = false;
    for (const char *key : opacityKeys())
        m_opacities[QLatin1String(key)] = 100;
    m_emptySlotCornerRadius = 4;
    m_sharedPanner = 0;
    m_sharedFader = 0;
    m_pluginGroupsMap = {};
    {
        // Images made before the reload must not outlive it; getImage() uses the same lock.
        const std::lock_guard lock(m_imageCacheMutex);
        m_imageCache.clear();
    }
    // Without a file, or with one that cannot be read, the defaults set above stay in force.
    if (QFileInfo::exists(exchange::pluginHelperFile())) {
        if (const hk::Obj settings = getColorCollection())
            read(settings);
    }
}

ThemeUtility::ThemeUtility()
{
    // Loading comes before the observer is registered, so the first notification already finds the
    // colours.
    load();
    // The notification centre does not keep its observers alive, so the store holds this one
    // itself.
    m_observer = rt::createInstance(observerClass());
    const hk::Obj center = rt::send<hk::Obj>(rt::lookUpClass("NSNotificationCenter"), "defaultCenter"_sel);
    rt::send(center, "addObserver:selector:name:object:"_sel, m_observer, "windowDidUpdate:"_sel,
             hk::str("NSWindowDidUpdateNotification"), rt::Value());
    rt::send(center, "addObserver:selector:name:object:"_sel, m_observer, "handleDocumentDidOpen:"_sel,
             hk::str("CLgDocumentControllerNotification_documentDidOpen"), rt::Value());
}

void ThemeUtility::windowDidUpdate(rt::Id notification) const
{
    const hk::Obj window = rt::send<hk::Obj>(notification, "object"_sel);
    // The host's classes are looked up by name for each notification and may be absent; with
    // neither present, no window counts as a host window.
    rt::Class *windowClass = rt::lookUpClass("MAKitWindow");
    rt::Class *panelClass = rt::lookUpClass("MAKitPanel");
    const bool hostWindow = window && ((windowClass && rt::isKindOfClass(window, windowClass)) ||
                                       (panelClass && rt::isKindOfClass(window, panelClass)));
    if (!hostWindow)
        return;
    const hk::Obj color = colorForKey(QStringLiteral("windowTitleColor"));
    if (!color)
        return;
    // The title field is reached through the view tree: content view, frame view, the container
    // that knows its theme frame, the title bar, and its first text field. If a window is built
    // differently, a step comes back empty and the title keeps its colour.
    const hk::Obj content = rt::send<hk::Obj>(window, "contentView"_sel);
    const hk::Obj frameView = rt::send<hk::Obj>(content, "superview"_sel);
    const hk::Obj container = firstSubview(
        frameView, [](rt::Id v) { return rt::respondsToSelector(v, "associatedThemeFrame"_sel); });
    const hk::Obj titlebar =
        firstSubview(container, [](rt::Id v) { return rt::className(v) == "NSTitlebarView"; });
    rt::Class *fieldClass = rt::lookUpClass("NSTextField");
    const hk::Obj field = firstSubview(
        titlebar, [fieldClass](rt::Id v) { return fieldClass && rt::isKindOfClass(v, fieldClass); });
    if (field)
        rt::send(field, "setTextColor:"_sel, color);
}

// The order matters in one place: useCalibratedColor must be read before any colour text, since
// fromString() builds its colours in the space that option selects.
void ThemeUtility::read(rt::Id settings)
{
    hk::Obj value;
    // The build for 11.1 and later takes the images option only while a theme is selected.
    if (present(settings, "useImagesToDrawKnob", value) &&
        (!bundle::lateHostForm() || bundle::useCustomTheme()))
        m_useImagesToDraw = rt::send<bool>(value, "boolValue"_sel);
    if (present(settings, "useTrackColorAsStripBackground", value))
        m_useTrackColorAsStripBackground = rt::send<bool>(value, "boolValue"_sel);
    if (present(settings, "useCalibratedColor", value))
        m_useCalibratedColor = rt::send<bool>(value, "boolValue"_sel);
    if (present(settings, "useTrackColorAsArrangeStripBackground", value))
        m_useTrackColorAsArrangeStripBackground = rt::send<bool>(value, "boolValue"_sel);
    for (const char *key : opacityKeys())
        if (present(settings, key, value))
            m_opacities[QLatin1String(key)] = std::uint64_t(rt::send<qint64>(value, "integerValue"_sel));
    if (present(settings, "emptySlotBGCornerRadius", value))
        m_emptySlotCornerRadius = std::uint64_t(rt::send<qint64>(value, "integerValue"_sel));
    // A key that is present and true sets the bit of its table position, so bus, at index 3, adds
    // 8 and folder, at index 5, adds 32. The bit follows the position, not the track type.
    for (std::size_t bit = 0; bit < std::size(kSharedKeys); ++bit) {
        const QString suffix = QLatin1String(kSharedKeys[bit].suffix);
        if (present(settings, ("useSharedPanner?" + suffix).toUtf8().constData(), value) &&
            rt::send<bool>(value, "boolValue"_sel))
            m_sharedPanner |= 1u << bit;
        if (present(settings, ("useSharedFader?" + suffix).toUtf8().constData(), value) &&
            rt::send<bool>(value, "boolValue"_sel))
            m_sharedFader |= 1u << bit;
    }
    // Mutable all the way down: the parsed colours are stored into the entries.
    if (const hk::Obj groups = hk::objectForKey(settings, QStringLiteral("PluginGroupMapV2")))
        m_pluginGroupsMap = hk::fromPlist(hk::toPlist(groups), true);
    // The stored value may be something other than a dictionary, and then has no entries to go
    // through.
    if (m_pluginGroupsMap && rt::respondsToSelector(m_pluginGroupsMap, "allValues"_sel)) {
        const hk::Obj entries = rt::send<hk::Obj>(m_pluginGroupsMap, "allValues"_sel);
        for (const hk::Obj &entry : hk::items(entries)) {
            // An entry that cannot take new keys has no place for the parsed colours and is passed
            // over.
            if (!rt::respondsToSelector(entry, "setObject:forKey:"_sel))
                continue;
            // The text under "onTextColorStr" becomes a colour under "onTextColor". If it is
            // missing, empty or not in the expected form, no colour is added.
            for (const char *name : {"offTextColor", "onTextColor", "dimTextColor"}) {
                const hk::Obj text = hk::objectForKey(entry, QLatin1String(name) + QLatin1String("Str"));
                if (!text || !hk::isString(text) || hk::qstr(text).isEmpty())
                    continue;
                if (const hk::Obj color = fromString(hk::qstr(text)))
                    rt::send(entry, "setObject:forKey:"_sel, color, hk::str(name));
            }
        }
    }
    // Any key can name a colour: it is enough that its value is a string that parses. Numbers and
    // other texts fall through without an error.
    const hk::Obj keys = rt::send<hk::Obj>(settings, "allKeys"_sel);
    for (const hk::Obj &key : hk::items(keys)) {
        const hk::Obj text = rt::send<hk::Obj>(settings, "objectForKey:"_sel, key);
        if (!hk::isString(text))
            continue;
        if (const hk::Obj color = fromString(hk::qstr(text)))
            m_colorCollection[hk::qstr(key)] = color;
    }
}

// An empty result also covers colours dropped for being equal to their default, so callers must be
// ready to go without one.
hk::Obj ThemeUtility::colorForKey(const QString &key) const
{
    const auto it = m_colorCollection.find(key);
    return it == m_colorCollection.end() ? hk::Obj() : it->second;
}

hk::Obj ThemeUtility::fromString(const QString &text) const
{
    static const QLatin1String prefix("sRGBColor:");
    if (!text.startsWith(prefix))
        return {};
    // "sRGBColor:{%i, %i, %i, %i": each blank matches any run of white space, also none; reading
    // stops at the first number that is not there.
    static const QRegularExpression number(QStringLiteral("\\G\\s*([+-]?\\d+)\\s*"));
    // Values for numbers that are not there. A text that ends after three numbers gets alpha 1,
    // which is 1 percent, not full opacity.
    int values[4] = {0, 0, 0, 1};
    qsizetype pos = prefix.size();
    if (pos < text.size() && text.at(pos) == u'{') {
        ++pos;
        for (int i = 0; i < 4; ++i) {
            // The match has to begin right at pos, so in "{x255" reading stops at the x instead of
            // jumping ahead to 255.
            const QRegularExpressionMatch m = number.match(text, pos, QRegularExpression::NormalMatch,
                                                           QRegularExpression::AnchorAtOffsetMatchOption);
            if (!m.hasMatch())
                break;
            bool ok = false;
            const qlonglong v = m.captured(1).toLongLong(&ok);
            // A number beyond the int range is clamped, so 3000000000 becomes 2147483647; one too
            // long even for 64 bits becomes 0.
            values[i] = ok ? int(std::clamp<qlonglong>(v, INT_MIN, INT_MAX)) : 0;
            pos = m.capturedEnd(0);
            // A number must be followed by a comma for the next to be read: "{255 0 0" gives red
            // 255 and leaves the others at their initial values. What follows the fourth number,
            // the closing brace included, is not checked.
            if (i < 3) {
                if (pos < text.size() && text.at(pos) == u',')
                    ++pos;
                else
                    break;
            }
        }
    }
    return colorWithRed(values[0], values[1], values[2], values[3]);
}

// Channels run from 0 to 255 and alpha from 0 to 100, so 51 becomes 0.2 and an alpha of 50 becomes
// 0.5. Values outside these ranges are not limited here.
hk::Obj ThemeUtility::colorWithRed(int red, int green, int blue, int alpha) const
{
    const double r = red / 255.0, g = green / 255.0, b = blue / 255.0, a = alpha / 100.0;
    return hk::makeColor(m_useCalibratedColor ? Color::calibrated(r, g, b, a) : Color::srgb(r, g, b, a));
}

std::uint64_t ThemeUtility::opacity(const QString &key) const
{
    const auto it = m_opacities.find(key);
    return it == m_opacities.end() ? 100 : it->second;
}

// Finds the bit by table position: stereo_out, type 7, sits at index 6 and is tested with 64. A
// type outside the table counts as shared whatever the bits say.
bool ThemeUtility::sharedBit(unsigned bits, int trackType)
{
    for (std::size_t bit = 0; bit < std::size(kSharedKeys); ++bit)
        if (kSharedKeys[bit].trackType == trackType)
            return bits & (1u << bit);
    return true;
}

// Gives the user's settings without the colours that merely repeat the defaults, or an empty
// result if the file cannot be read.
hk::Obj ThemeUtility::getColorCollection()
{
    hk::Obj settings = readMutableDictionary(exchange::pluginHelperFile());
    if (settings)
        removeUnchangedColorFromDictionary(settings);
    return settings;
}

// The texts are compared, not the colours, so "{10,10,10,100}" and "{10, 10, 10, 100}" count as
// different and the setting stays. The loop runs over the defaults' keys, so removing from the
// settings does not disturb it.
void ThemeUtility::removeUnchangedColorFromDictionary(rt::Id settings)
{
    const hk::Obj bundle = rt::send<hk::Obj>(rt::lookUpClass("NSBundle"), "bundleWithIdentifier:"_sel,
                                             hk::str(kBundleIdentifier));
    const hk::Obj path =
        rt::send<hk::Obj>(bundle, "pathForResource:ofType:"_sel, hk::str("PluginHelper"), hk::str("plist"));
    // Without a readable default file there is nothing to compare with, and the settings stay
    // whole.
    if (!path)
        return;
    const hk::Obj defaults =
        rt::send<hk::Obj>(rt::lookUpClass("NSDictionary"), "dictionaryWithContentsOfFile:"_sel, path);
    if (!defaults)
        return;
    for (const hk::Obj &key : hk::items(rt::send<hk::Obj>(defaults, "allKeys"_sel))) {
        if (isKept(hk::qstr(key)))
            continue;
        const hk::Obj standard = rt::send<hk::Obj>(defaults, "objectForKey:"_sel, key);
        const hk::Obj value = rt::send<hk::Obj>(settings, "objectForKey:"_sel, key);
        if (hk::isString(standard) && hk::isString(value) && hk::qstr(standard) == hk::qstr(value))
            rt::send(settings, "removeObjectForKey:"_sel, key);
    }
}

hk::Obj ThemeUtility::getImage(const QString &name, double width, double height)
{
    {
        // The lock covers only the look-up, so loading an image does not hold up other callers.
        // Two threads may then prepare the same image, and the later one replaces the earlier in
        // the cache.
        const std::lock_guard lock(m_imageCacheMutex);
        if (const auto it = m_imageCache.find(name); it != m_imageCache.end())
            return it->second;
    }
    const hk::Obj bundle = rt::send<hk::Obj>(rt::lookUpClass("NSBundle"), "bundleWithIdentifier:"_sel,
                                             hk::str(kBundleIdentifier));
    hk::Obj image = rt::send<hk::Obj>(bundle, "imageForResource:"_sel, hk::str(name));
    // The size is set only if both numbers are nonzero, and before the flip, which copies the
    // image's size.
    if (image && width != 0 && height != 0)
        rt::send(image, "setSize:"_sel, rt::Size{width, height});
    // Only pointer images that were flipped are cached, under the name without the size, so later
    // requests get the first one's size. If flipping fails, the image is returned as loaded and
    // the next call tries again.
    if (image && name.startsWith(QLatin1String("mixer_panner_pointer"))) {
        if (const hk::Obj flipped = flipImageVertically(image)) {
            image = flipped;
            const std::lock_guard lock(m_imageCacheMutex);
            m_imageCache[name] = image;
        }
    }
    return image;
}

// Works on representations decoded from the image's TIFF data, so the rows can be swapped in place
// without changing the image passed in.
hk::Obj ThemeUtility::flipImageVertically(rt::Id image)
{
    const hk::Obj tiff = rt::send<hk::Obj>(image, "TIFFRepresentation"_sel);
    const hk::Obj reps =
        rt::send<hk::Obj>(rt::lookUpClass("NSBitmapImageRep"), "imageRepsWithData:"_sel, tiff);
    if (!reps || hk::items(reps).empty())
        return {};
    // Takes over the image's size, which can differ from its pixel dimensions.
    const hk::Obj flipped = rt::send<hk::Obj>(rt::send<hk::Obj>(rt::lookUpClass("NSImage"), "alloc"_sel),
                                              "initWithSize:"_sel, rt::send<rt::Size>(image, "size"_sel));
    for (const hk::Obj &rep : hk::items(reps)) {
        auto *data = rt::send<unsigned char *>(rep, "bitmapData"_sel);
        const qint64 bytesPerRow = rt::send<qint64>(rep, "bytesPerRow"_sel);
        const qint64 rows = rt::send<qint64>(rep, "pixelsHigh"_sel);
        // One representation without reachable pixels gives up the whole flip, so no partly
        // flipped image is returned.
        if (!data || bytesPerRow <= 0)
            return {};
        // Swaps whole rows from the outside in, padding included. With 5 rows, 0 goes with 4 and 1
        // with 3, while row 2 stays; with one row or none the loop does not run.
        for (qint64 top = 0, bottom = rows - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(data + top * bytesPerRow, data + (top + 1) * bytesPerRow,
                             data + bottom * bytesPerRow);
        rt::send(flipped, "addRepresentation:"_sel, rep);
    }
    return flipped;
}

// Turns the store's drawing mode on and remembers what it was, so guards can be nested.
DrawingModeGuard::DrawingModeGuard() : m_previous(ThemeUtility::shared().m_inDrawingMode.exchange(true))
{}

DrawingModeGuard::~DrawingModeGuard()
{
    // Restores the remembered value instead of clearing it: an inner guard leaves the mode on for
    // the outer one, which then puts back the original state.
    ThemeUtility::shared().m_inDrawingMode.store(m_previous);
}
