#pragma once

#include <QString>
#include <Qt>
#include <cstdint>

// The helper's two hot keys as its user defaults store them, the notices the shortcut settings
// window posts when it changes one, and the flag that pauses the hot keys while one is recorded.

inline const QString shortcutKeyCodeKey = QStringLiteral("com.veltrosa.TintoraHelper.shortcut.keyCode");
inline const QString shortcutModifiersKey = QStringLiteral("com.veltrosa.TintoraHelper.shortcut.modifiers");
inline const QString toggleKeyCodeKey = QStringLiteral("com.veltrosa.TintoraHelper.toggle.keyCode");
inline const QString toggleModifiersKey = QStringLiteral("com.veltrosa.TintoraHelper.toggle.modifiers");
inline const QString didSeedDefaultsKey =
    QStringLiteral("com.veltrosa.TintoraHelper.didSeedShortcutDefaults");

inline const QString LaunchShortcutDidChange = QStringLiteral("LaunchShortcutDidChange");
inline const QString ToggleShortcutDidChange = QStringLiteral("ToggleShortcutDidChange");

class UserDefaults;

// The modifier keys of a Carbon mask as Qt names them (Command is Meta, Option is Alt).
Qt::KeyboardModifiers modifierFlagsFromCarbon(std::uint32_t carbon);

// A stored key code: a 16-bit virtual key code; anything else in the file reads as 0 (not set).
std::uint32_t storedShortcutKeyCode(const UserDefaults &defaults, const QString &key);
// A stored modifier mask: a non-negative 32-bit integer; anything else reads as 0 (not set).
std::uint32_t storedShortcutModifiers(const UserDefaults &defaults, const QString &key);

// True while a recorder of the shortcut settings window records. Main thread only.
class ShortcutEditingMonitor final
{
public:
    static ShortcutEditingMonitor &shared();
    bool isEditing = false;

private:
    ShortcutEditingMonitor() = default;
};
