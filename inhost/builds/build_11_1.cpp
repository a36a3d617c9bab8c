// The bundle build for host 11.1 and later.
#include "buildbind.h"
#include "buildtables.h"
#include "categories11_1.h"
#include "hostform.h"
#include "hostkit/functions.h"
#include "hostkit/objects.h"
#include "lateloading.h"
#include "versionswitched.h"

namespace {

using rt::operator""_sel;

// After the swap the replacing selector runs the host's own addElements; then an empty line in
// the system log, which is all this category adds.
void customAddElements(rt::Id self, rt::Sel)
{
    rt::send(self, "customAddElements"_sel);
    NSLog(QString());
}

const char *bind()
{
    // The bundle's code takes this build's form before any of it is registered.
    bundle::g_lateHostForm.store(true);
    const bool from11_2 = helperbuilds::hostIsAtLeast(QStringLiteral("11.2"));
    const std::span<const bundle::CategoryRow> table =
        from11_2 ? helperbuilds::table11_1From11_2() : helperbuilds::table11_1();
    const char *missing = helperbuilds::bindBuild(helperbuilds::boundClasses11_1(), table);
    if (!missing) {
        helperbuilds::registerVersionSwitchedMethods();
        helperbuilds::registerLateLoading(table);
        helperbuilds::registerCategories11_1();
        static const rt::MethodDefinition legendControllerMethods[] = {
            rt::def<&customAddElements>("customAddElements")};
        rt::addCategory({"MixerLegendViewController", "ThemeSupport", legendControllerMethods});
    }
    return missing;
}

} // namespace

extern "C" __attribute__((visibility("default"))) const char *tintoraHelperBind()
{
    return bind();
}
