#pragma once

#include <QString>
#include <QStringList>

#include <array>

namespace core {

// The five places of the host's resources, by index.
enum FrameworkIndex { kMAResources = 0, kMAGUI = 1, kPluginHelper = 2, kMAMixer = 3, kMAGenerativeInstrumentsUI = 4 };
constexpr int kFrameworkCount = 5;

// The kinds of the host's colour strings, by their prefixes.
inline constexpr std::array<const char *, 10> kColorStringKinds{
    "sRGBColor:",           "GrayColor:",           "sRGBByteColor:",         "CGColorRefsRGBColor:",
    "CharacterWhiteImage:", "CharacterRGBImage:",   "SystemSymbolWhiteImage:", "SystemSymbolRGBImage:",
    "CustomSymbolWhiteImage:", "CustomSymbolRGBImage:"};

// The images Tintora writes into the host although the host ships none of them.
QStringList customImageNames();

} // namespace core
