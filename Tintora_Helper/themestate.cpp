#include "themestate.h"

#include "common/exchangepaths.h"
#include "foundation/plistio.h"

namespace ThemeState {

QString url()
{
    static const QString path = exchange::themeStateFile();
    return path;
}

bool isDefaultThemeApplied()
{
    const std::optional<PlistDict> state = plist::readDictionaryFile(url());
    if (!state)
        return false;
    const PlistValue &flag = state->value(QStringLiteral("isDefaultTheme"));
    return flag.isBool() && flag.toBool();
}

} // namespace ThemeState
