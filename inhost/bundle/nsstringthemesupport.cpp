// The string class's replacing method: while the bundle questions the host's track header view
// through accessibility, the host formats labels that nobody reads; they come out blank.

#include "hostkit/functions.h"
#include "hostkit/objects.h"
#include "themeutility.h"

#include <vector>

namespace {

using rt::operator""_sel;

rt::Value customLocalizedStringWithFormat(rt::Class *self, rt::Sel, rt::Id format, rt::Args rest)
{
    // Only the main thread's calls are inside the query; other threads keep formatting.
    if (ThemeUtility::shared().isInDrawingMode() && hk::isMainThread())
        return rt::Value(hk::str(""));
    std::vector<rt::Value> values;
    values.reserve(rest.size() + 1);
    values.emplace_back(format);
    values.insert(values.end(), rest.begin(), rest.end());
    // After the swap this selector runs the host's own formatting.
    return rt::sendArgs(self, "customLocalizedStringWithFormat:"_sel, values);
}

} // namespace

namespace bundle {

void registerNSStringThemeSupport()
{
    // A local table: this runs from the library's constructor, before other files' initialisers.
    const rt::MethodDefinition classMethods[] = {
        rt::def<&customLocalizedStringWithFormat>("customLocalizedStringWithFormat:")};
    rt::addCategory({"NSString", "ThemeSupport", {}, classMethods});
}

} // namespace bundle
