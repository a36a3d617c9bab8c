#pragma once

#include "hostkit/objects.h"

#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

// The colour store: the theme's colours and options, read once per host run from the theme's
// settings file, filtered against the bundle's own defaults, for every replacing method.
class ThemeUtility final
{
public:
    // The process's one store, created on first use.
    static ThemeUtility &shared();
    // Tests only: the next shared() reads the settings file again, as a new host run would. The
    // store itself stays, so references callers hold remain valid.
    static void reloadOnNextUseForTesting();

    // nil when the theme has no value for the key: the caller keeps the host's own colour.
    hk::Obj colorForKey(const QString &key) const;
    hk::Obj liveLoopsColorForKey(const QString &key) const { return colorForKey(key); }

    // Only "sRGBColor:{r, g, b, a}" (alpha in percent) gives a colour.
    hk::Obj fromString(const QString &text) const;
    hk::Obj colorWithRed(int red, int green, int blue, int alpha) const;

    bool useImagesToDraw() const { return m_useImagesToDraw; }
    bool useTrackColorAsStripBackground() const { return m_useTrackColorAsStripBackground; }
    bool useCalibratedColor() const { return m_useCalibratedColor; }
    bool useTrackColorAsArrangeStripBackground() const { return m_useTrackColorAsArrangeStripBackground; }
    std::uint64_t opacity(const QString &key) const;
    std::uint64_t emptySlotCornerRadius() const { return m_emptySlotCornerRadius; }
    hk::Obj pluginGroupsMap() const { return m_pluginGroupsMap; }

    bool useSharedPannerType(int trackType) const { return sharedBit(m_sharedPanner, trackType); }
    bool useSharedFaderType(int trackType) const { return sharedBit(m_sharedFader, trackType); }

    bool isInDrawingMode() const { return m_inDrawingMode.load(); }

    // The settings as read, minus the string values equal to the bundle's defaults outside the
    // keep list; nil when the file cannot be read.
    static hk::Obj getColorCollection();
    static void removeUnchangedColorFromDictionary(rt::Id settings);

    // The bundle's image resource, sized when both sides are non-zero. Pointer images are drawn
    // upside down by the host's panners: they come flipped and are cached, flipped, by name.
    hk::Obj getImage(const QString &name, double width, double height);
    static hk::Obj flipImageVertically(rt::Id image);

    // Colours the title of a host window with the theme's windowTitleColor.
    void windowDidUpdate(rt::Id notification) const;

    // The opacity keys, in declared order.
    static const std::array<const char *, 10> &opacityKeys();

private:
    friend class DrawingModeGuard;
    ThemeUtility();
    // The defaults, then the settings file's values.
    void load();
    void read(rt::Id settings);
    static bool sharedBit(unsigned bits, int trackType);

    std::map<QString, hk::Obj> m_colorCollection;
    bool m_useImagesToDraw = false;
    bool m_useTrackColorAsStripBackground = false;
    bool m_useCalibratedColor = false;
    bool m_useTrackColorAsArrangeStripBackground = false;
    std::map<QString, std::uint64_t> m_opacities;
    std::uint64_t m_emptySlotCornerRadius = 4;
    unsigned m_sharedPanner = 0;
    unsigned m_sharedFader = 0;
    hk::Obj m_pluginGroupsMap;
    std::atomic<bool> m_inDrawingMode{false};
    std::mutex m_imageCacheMutex;
    std::map<QString, hk::Obj> m_imageCache;
    // The runtime object that receives the store's notifications.
    hk::Obj m_observer;
};

namespace bundle {

// The process's store, and its colour for a key named in the code: what every replacing method asks.
inline ThemeUtility &store()
{
    return ThemeUtility::shared();
}
inline hk::Obj color(const char *key)
{
    return store().colorForKey(QLatin1String(key));
}

} // namespace bundle

// Blanks localized format strings made on the main thread while the bundle questions the host's
// track header view through its accessibility interface; the flag is cleared on every way out.
class DrawingModeGuard final
{
public:
    DrawingModeGuard();
    ~DrawingModeGuard();
    DrawingModeGuard(const DrawingModeGuard &) = delete;
    DrawingModeGuard &operator=(const DrawingModeGuard &) = delete;

private:
    bool m_previous;
};
