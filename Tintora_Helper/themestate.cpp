#include "themestate.h"

#include "common/exchangepaths.h"
#include "foundation/plistio.h"

namespace ThemeState {

QString url()
{
    // Not cached: the folder follows the environment, which a caller may point elsewhere.
    return exchange::themeStateFile();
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
