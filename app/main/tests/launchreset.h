#pragma once

#include "foundation/userdefaults.h"
#include "nstreenodeutility.h"
#include "utility.h"

namespace launchtest {

// Each launch starts a new process in real life: the host record, the registered defaults and the
// theme model's default colours of an earlier case go. A registered null reads as no registered value.
inline void forgetEarlierLaunch()
{
    Utility::sharedInstance().resetForTesting();
    UserDefaults::standard().registerDefaults({{QStringLiteral("kLastSelectedTheme"), PlistValue()},
                                               {QStringLiteral("kLastSelectedThemeType"), PlistValue()},
                                               {QStringLiteral("kTypeOfSearch"), PlistValue()}});
    NSTreeNodeUtility::sharedInstance().setDictFromBackup(PlistDict());
}

} // namespace launchtest
