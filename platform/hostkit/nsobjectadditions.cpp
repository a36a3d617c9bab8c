// What the platform's root class answers beyond the runtime's own: class names as strings,
// descriptions, copying and the performSelector: family.

#include "internal.h"

namespace hk {

namespace {

Obj className(rt::Id self, rt::Sel)
{
    // The runtime returns the name with its length, which is passed on so that nothing depends on
    // a terminating zero.
    return str(QString::fromUtf8(rt::className(self).data(), rt::className(self).size()));
}

Obj classClassName(rt::Class *self, rt::Sel)
{
    return str(QString::fromUtf8(self->name().data(), qsizetype(self->name().size())));
}

// Gives the class name and the address in hexadecimal without a prefix: an NSImage at 0x7f20 reads
// "<NSImage: 7f20>". It also answers debugDescription.
Obj description(rt::Id self, rt::Sel)
{
    return str(QStringLiteral("<%1: %2>")
                   .arg(QString::fromUtf8(rt::className(self).data(), qsizetype(rt::className(self).size())))
                   .arg(quintptr(self), 0, 16));
}

Obj classDescription(rt::Class *self, rt::Sel)
{
    return classClassName(self, {});
}

// Passes a null zone and leaves the work to the class's own copyWithZone:, such as the one NSImage
// defines.
rt::Value copy(rt::Id self, rt::Sel)
{
    return rt::send(self, "copyWithZone:"_sel, nullptr);
}
rt::Value mutableCopy(rt::Id self, rt::Sel)
{
    return rt::send(self, "mutableCopyWithZone:"_sel, nullptr);
}

// The three variants differ only in how many arguments they forward. The result of the called
// method is handed back unchanged.
rt::Value perform0(rt::Id self, rt::Sel, rt::Sel selector)
{
    return rt::send(self, selector);
}
rt::Value perform1(rt::Id self, rt::Sel, rt::Sel selector, rt::Value a)
{
    return rt::send(self, selector, a);
}
rt::Value perform2(rt::Id self, rt::Sel, rt::Sel selector, rt::Value a, rt::Value b)
{
    return rt::send(self, selector, a, b);
}

HK_METHODS(kInstanceMethods, rt::def<&className>("className"), rt::def<&description>("description"),
           rt::def<&description>("debugDescription"), rt::def<&copy>("copy"),
           rt::def<&mutableCopy>("mutableCopy"), rt::def<&perform0>("performSelector:"),
           rt::def<&perform1>("performSelector:withObject:"),
           rt::def<&perform2>("performSelector:withObject:withObject:"), )

HK_METHODS(kClassMethods, rt::def<&classClassName>("className"), rt::def<&classDescription>("description"), )

} // namespace

void registerObjectAdditions()
{
    rt::addMethods(rt::rootClass(), kInstanceMethods());
    // Class methods belong to the metaclass. Added to the root's, they are inherited by the
    // classes below it, just as the instance methods are.
    rt::addMethods(rt::rootClass()->metaclass(), kClassMethods());
}

} // namespace hk
