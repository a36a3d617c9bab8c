// The helper's hot key settings as it reads them from its defaults file: any bytes give a key code and
// a modifier mask in range (or none), their menu shortcut and their X11 grab modifiers.
#include "common/exchangepaths.h"
#include "foundation/userdefaults.h"
#include "fuzzinput.h"
#include "hotkeys/keytable.h"
#include "shortcutdefaults.h"
#include "statusbarcontroller.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A new object per input: the defaults' cache of the file is keyed on its time stamp and size.
    UserDefaults defaults{QLatin1String(exchange::kHelperApplicationIdentifier)};
    QDir().mkpath(QFileInfo(defaults.filePath()).absolutePath());
    QFile file(defaults.filePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(fuzzinput::bytes(data, size));
    file.close();
    for (const auto &[codeKey, modifiersKey] : {std::pair{shortcutKeyCodeKey, shortcutModifiersKey},
                                                std::pair{toggleKeyCodeKey, toggleModifiersKey}}) {
        const std::uint32_t code = storedShortcutKeyCode(defaults, codeKey);
        const std::uint32_t modifiers = storedShortcutModifiers(defaults, modifiersKey);
        if (code > 0xFFFF)
            __builtin_trap();
        (void)StatusBarController::shortcutSequence(code, modifiers);
        (void)hotkeys::entryForKeyCode(code);
        (void)hotkeys::x11ModifiersFromCarbon(modifiers);
        (void)modifierFlagsFromCarbon(modifiers);
    }
    return 0;
}
