// The launch and toggle hot keys: stored in the helper's defaults, registered with the system.
#include "foundation/notificationcenter.h"
#include "foundation/userdefaults.h"
#include "hotkeys/keytable.h"
#include "preferenceswindow.h"
#include "shortcutdefaults.h"
#include "statusbarcontroller.h"

#include <QAction>

namespace {

constexpr std::uint32_t kDefaultModifiers = 0x1900; // Control, Option, Command
constexpr std::int64_t kLaunchDefaultKeyCode = 37;  // L
constexpr std::int64_t kToggleDefaultKeyCode = 4;   // H

// A key code is a 16-bit virtual key code; anything else in the file counts as not set.
std::uint32_t storedKeyCode(const UserDefaults &defaults, const QString &key)
{
    // The range is tested on the 64-bit value, before narrowing: 65573 would otherwise be cut to
    // 37 only by a 16-bit cast, but here it gives 0, as -1 does.
    const qint64 code = defaults.integer(key);
    return (code >= 0 && code <= 0xFFFF) ? std::uint32_t(code) : 0;
}

// A modifier mask is a non-negative integer of 32 bits; anything else counts as not set.
std::uint32_t storedModifiers(const UserDefaults &defaults, const QString &key)
{
    // The type is tested on the stored value itself, so a string gives 0 and is not converted.
    const PlistValue value = defaults.object(key);
    if (!value.isInteger())
        return 0;
    const qint64 mods = value.toInteger();
    // Without the upper bound, 0x100000100 would be narrowed to 0x100 and pass for a real
    // modifier.
    return (mods >= 0 && mods <= 0xFFFFFFFFLL) ? std::uint32_t(mods) : 0;
}

} // namespace

// Command becomes Meta, not Control, so 0x1900 comes out as Meta, Alt and Control. Bits outside
// the four tested ones are dropped.
Qt::KeyboardModifiers modifierFlagsFromCarbon(std::uint32_t carbon)
{
    Qt::KeyboardModifiers flags;
    if (carbon & hotkeys::kCmdKey)
        flags |= Qt::MetaModifier;
    if (carbon & hotkeys::kOptionKey)
        flags |= Qt::AltModifier;
    if (carbon & hotkeys::kControlKey)
        flags |= Qt::ControlModifier;
    if (carbon & hotkeys::kShiftKey)
        flags |= Qt::ShiftModifier;
    return flags;
}

ShortcutEditingMonitor &ShortcutEditingMonitor::shared()
{
    // Made at the first call and shared by all callers, so handleHotKeyEvent() sees the same
    // isEditing flag that others set.
    static ShortcutEditingMonitor monitor;
    return monitor;
}

void StatusBarController::seedDefaultsIfNeeded()
{
    // Only a stored boolean true counts as the mark. Once it is there, a shortcut the user removes
    // later is not put back.
    const PlistValue seeded = m_helperDefaults.object(didSeedDefaultsKey);
    if (seeded.isBool() && seeded.toBool())
        return;
    // A pair counts as present only with both halves: a launch key code stored without modifiers
    // is replaced by 37 and 0x1900 together.
    const auto present = [&](const QString &a, const QString &b) {
        return m_helperDefaults.hasStoredValue(a) && m_helperDefaults.hasStoredValue(b);
    };
    // One write: the pairs and the mark that they were seeded are stored together or not at all.
    PlistDict seed{{didSeedDefaultsKey, true}};
    if (!present(shortcutKeyCodeKey, shortcutModifiersKey)) {
        seed.insert(shortcutKeyCodeKey, qint64(kLaunchDefaultKeyCode));
        seed.insert(shortcutModifiersKey, qint64(kDefaultModifiers));
    }
    if (!present(toggleKeyCodeKey, toggleModifiersKey)) {
        seed.insert(toggleKeyCodeKey, qint64(kToggleDefaultKeyCode));
        seed.insert(toggleModifiersKey, qint64(kDefaultModifiers));
    }
    // Logged by the writer; unseeded, the next start seeds again.
    (void)m_helperDefaults.setObjects(seed);
}

void StatusBarController::loadShortcutFromDefaults()
{
    const std::uint32_t code = storedKeyCode(m_helperDefaults, shortcutKeyCodeKey);
    const std::uint32_t mods = storedModifiers(m_helperDefaults, shortcutModifiersKey);
    // Both halves or none: a stored 37 with modifiers 0 becomes 0 and 0, which
    // registerGlobalHotKey() takes as no hot key.
    const bool set = code != 0 && mods != 0;
    m_hotKeyKeyCode = set ? code : 0;
    m_hotKeyModifiers = set ? mods : 0;
    updateLaunchMenuItemShortcut();
}

// Follows the same both-or-none rule as the launch pair, but no menu item shows this shortcut, so
// there is none to update.
void StatusBarController::loadToggleShortcutFromDefaults()
{
    const std::uint32_t code = storedKeyCode(m_helperDefaults, toggleKeyCodeKey);
    const std::uint32_t mods = storedModifiers(m_helperDefaults, toggleModifiersKey);
    const bool set = code != 0 && mods != 0;
    m_toggleKeyCode = set ? code : 0;
    m_toggleKeyModifiers = set ? mods : 0;
}

void StatusBarController::installHotKeyHandlerIfNeeded()
{
    // One handler serves both hot keys and tells them apart by id, so the second registration
    // finds it installed.
    if (!m_hotKeys->handlerInstalled())
        m_hotKeys->installHandler([this](hotkeys::HotKeyId id) { handleHotKeyEvent(id); });
}

void StatusBarController::removeHotKeyHandlerIfUnused()
{
    // Both flags must be down, or removing one hot key would silence the other.
    if (m_hotKeys->handlerInstalled() && !m_hotKeyRegistered && !m_toggleHotKeyRegistered)
        m_hotKeys->removeHandler();
}

void StatusBarController::registerGlobalHotKey()
{
    // Returns without touching the flag, so a caller that changes the shortcut must unregister the
    // old one first.
    if (m_hotKeyKeyCode == 0 || m_hotKeyModifiers == 0)
        return;
    installHotKeyHandlerIfNeeded();
    // The flag keeps the service's answer; after a refusal it is false, and the handler installed
    // just above goes again if the toggle key does not need it.
    m_hotKeyRegistered = m_hotKeys->registerHotKey(m_hotKeyKeyCode, m_hotKeyModifiers, kLaunchHotKeyId);
    // A refused combination is shown nowhere; it simply does not fire.
    removeHotKeyHandlerIfUnused();
}

void StatusBarController::registerToggleHotKey()
{
    if (m_toggleKeyCode == 0 || m_toggleKeyModifiers == 0)
        return;
    installHotKeyHandlerIfNeeded();
    m_toggleHotKeyRegistered =
        m_hotKeys->registerHotKey(m_toggleKeyCode, m_toggleKeyModifiers, kToggleHotKeyId);
    removeHotKeyHandlerIfUnused();
}

void StatusBarController::unregisterGlobalHotKey()
{
    // The flag makes a repeated call harmless, which the destructor relies on when no hot key was
    // registered.
    if (m_hotKeyRegistered) {
        m_hotKeys->unregisterHotKey(kLaunchHotKeyId);
        m_hotKeyRegistered = false;
    }
    removeHotKeyHandlerIfUnused();
}

void StatusBarController::unregisterToggleHotKey()
{
    if (m_toggleHotKeyRegistered) {
        m_hotKeys->unregisterHotKey(kToggleHotKeyId);
        m_toggleHotKeyRegistered = false;
    }
    removeHotKeyHandlerIfUnused();
}

void StatusBarController::shortcutChanged()
{
    loadShortcutFromDefaults();
    // The old combination is released by its id, not by its key code, so the new values may
    // already be loaded. It must go before the new one is registered under the same id.
    unregisterGlobalHotKey();
    registerGlobalHotKey();
}

void StatusBarController::toggleShortcutChanged()
{
    loadToggleShortcutFromDefaults();
    unregisterToggleHotKey();
    registerToggleHotKey();
}

void StatusBarController::handleHotKeyEvent(std::optional<hotkeys::HotKeyId> id)
{
    // While a shortcut is being edited, both hot keys stay registered but do nothing.
    if (ShortcutEditingMonitor::shared().isEditing || !id)
        return;
    // An empty list brings a running host to the front or starts one without documents, whereas
    // launchLogic() reports a running host as an error.
    if (*id == kLaunchHotKeyId)
        launchLogicPro({});
    else if (*id == kToggleHotKeyId)
        toggleStatusItemVisibility();
}

QString StatusBarController::keyEquivalentForKeyCode(std::int64_t keyCode)
{
    return hotkeys::keyEquivalentForKeyCode(keyCode);
}

QKeySequence StatusBarController::shortcutSequence(std::uint32_t keyCode, std::uint32_t carbonModifiers)
{
    // Lower case leaves one letter range to test; an empty or longer name fails the size test
    // below.
    const QString character = keyEquivalentForKeyCode(keyCode).toLower();
    if (character.size() != 1 || carbonModifiers == 0)
        return {};
    const QChar c = character.at(0);
    int key = 0;
    // Key code 37 gives 'l', 11 places after 'a', hence Qt::Key_A + 11, which is Qt::Key_L.
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        key = Qt::Key_A + (c.unicode() - 'a');
    else if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        key = Qt::Key_0 + (c.unicode() - '0');
    else if (c == QLatin1Char(' '))
        key = Qt::Key_Space;
    else
        return {};
    return QKeySequence(QKeyCombination(modifierFlagsFromCarbon(carbonModifiers), Qt::Key(key)));
}

void StatusBarController::updateLaunchMenuItemShortcut()
{
    // There is no item before configure() builds the first menu; configure() calls this again for
    // each item it makes.
    if (!m_launchMenuItem)
        return;
    // Only a display of the hot key, which works through its registration: the item never takes it.
    m_launchMenuItem->setShortcutContext(Qt::WidgetShortcut);
    // The empty sequence also wipes a shortcut shown earlier, once the hot key is unset.
    m_launchMenuItem->setShortcut(m_hotKeyKeyCode == 0 || m_hotKeyModifiers == 0
                                      ? QKeySequence()
                                      : shortcutSequence(m_hotKeyKeyCode, m_hotKeyModifiers));
}

void StatusBarController::observeShortcutChanges()
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    m_shortcutObservers.push_back(center.addObserver(LaunchShortcutDidChange, nullptr,
                                                     [this](const Notification &) { shortcutChanged(); }));
    m_shortcutObservers.push_back(center.addObserver(
        ToggleShortcutDidChange, nullptr, [this](const Notification &) { toggleShortcutChanged(); }));
}

// The observers capture this, so they must go before the controller does. The destructor removes
// them first, so no change notice can register a hot key again during teardown.
void StatusBarController::stopObservingShortcutChanges()
{
    for (NotificationCenter::Token token : m_shortcutObservers)
        NotificationCenter::defaultCenter().removeObserver(token);
    m_shortcutObservers.clear();
}

void StatusBarController::openSettings()
{
    // If no controller could be made, the pointer stays null and the next call tries again.
    if (!m_preferencesWC)
        m_preferencesWC = makePreferencesWindowController(m_helperDefaults);
    if (m_preferencesWC)
        m_preferencesWC->show();
}
