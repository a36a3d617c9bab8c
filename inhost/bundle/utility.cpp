#include "utility.h"

#include "hostkit/objects.h"
#include "trackcolorwarning.h"

namespace bundle {

namespace {

using rt::operator""_sel;

// Both primitives share this: on a metaclass, instanceMethod looks up class methods.
bool swizzle(rt::Class *cls, rt::Sel original, rt::Sel replacing)
{
    if (!cls)
        return false;
    rt::Method *originalMethod = cls->instanceMethod(original);
    rt::Method *replacingMethod = cls->instanceMethod(replacing);
    // A pair with a side missing in this host is skipped rather than half installed.
    if (!originalMethod || !replacingMethod)
        return false;
    if (cls->addMethod(original, replacingMethod->implementation(), replacingMethod->typeEncoding())) {
        // cls only inherited `original`: the superclass's own method stays untouched.
        cls->replaceMethod(replacing, originalMethod->implementation(), originalMethod->typeEncoding());
    } else {
        rt::exchangeImplementations(originalMethod, replacingMethod);
    }
    return true;
}

void utilitySwizzleInstance(rt::Class *, rt::Sel, rt::Class *target, rt::Sel original, rt::Sel replacing)
{
    swizzleInstanceMethod(target, original, replacing);
}

void utilitySwizzleClass(rt::Class *, rt::Sel, rt::Class *meta, rt::Sel original, rt::Sel replacing)
{
    swizzleClassMethod(meta, original, replacing);
}

} // namespace

bool swizzleInstanceMethod(rt::Class *cls, rt::Sel original, rt::Sel replacing)
{
    return swizzle(cls, original, replacing);
}

bool swizzleClassMethod(rt::Class *meta, rt::Sel original, rt::Sel replacing)
{
    if (meta && !meta->isMetaclass())
        meta = meta->metaclass();
    return swizzle(meta, original, replacing);
}

void registerUtilityClass()
{
    static rt::OnceToken token;
    rt::once(token, [] {
        if (rt::lookUpClass("Utility"))
            return;
        rt::ClassBuilder("Utility", "NSObject")
            .classMethod(
                rt::def<&utilitySwizzleInstance>("swizzleInstanceMethod:orginalSelector:swizzledSelector:"))
            .classMethod(
                rt::def<&utilitySwizzleClass>("swizzleClassMethod:orginalSelector:swizzledSelector:"))
            .registerClass();
        bundle::registerWarningMethods();
    });
}

} // namespace bundle
