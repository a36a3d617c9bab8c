#pragma once

// Keys of the application's user defaults that several places read or write, spelled once. Tintora
// Helper and the bundle read the same keys from the application's preference file
// (exchange::applicationPreferencesFile).
namespace defaultskeys {

// The name of the last theme applied to the host ("Default" for the built-in one).
inline constexpr char kLastSelectedTheme[] = "kLastSelectedTheme";
// The kind of that theme ("Theme").
inline constexpr char kLastSelectedThemeType[] = "kLastSelectedThemeType";
// The track grid settings last written into the host's preferences. The theme tree's grid node
// keeps its own under the same name.
inline constexpr char kTrackGridSettings[] = "trackGridSettings";

// In Tintora Helper's own user defaults (exchange::kHelperApplicationIdentifier): set once the
// helper has offered to open the user's projects, which it does on its first run only.
inline constexpr char kHelperDidOfferDefaultHandler[] = "com.veltrosa.TintoraHelper.didOfferDefaultHandler";

} // namespace defaultskeys
