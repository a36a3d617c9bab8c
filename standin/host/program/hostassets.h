#pragma once

#include "common/color.h"
#include "foundation/plistvalue.h"

#include <QString>
#include <optional>

// The host's own asset lists, read once at launch from its frameworks' resources: the root list
// (MAResources), MAGUI's and, from version code 17, MAMixer's. Key paths name a value as the
// in-host code and the vocabulary do: "MAGUI.Colors.X" and "MAMixer.Colors.X" in those
// frameworks' lists, anything else below the root list's "AssetSets".
class HostAssets final
{
public:
    // The lists of the host installation at appPath ("<name>.app").
    static HostAssets read(const QString &appPath);

    std::optional<Color> color(const QString &keyPath) const;
    // Any value of the lists; a null value when absent.
    const PlistValue &value(const QString &keyPath) const;
    // The region and track colour palette: 24 hues in rows of falling brightness and rising
    // saturation. Indices out of range wrap.
    Color paletteColor(int index) const;
    int paletteSize() const;

private:
    PlistDict m_root;
    PlistDict m_gui;
    PlistDict m_mixer;
};

// Parses the colour strings of the host's lists ("sRGBColor:{r,g,b,a}", alpha in percent).
std::optional<Color> parseHostColor(const QString &text);

// Registers MAAssetManager, the runtime face of the lists, and makes `assets` its shared data.
void registerAssetManager(const HostAssets *assets);
