// Blocks: objects wrapping a function, so a callback can travel through message sends and be held
// by the objects that call it later (observers, completion handlers, enumerations).

#include "internal.h"

namespace hk {

namespace {

IvarSlot<BlockFunction> g_function;
rt::Class *g_blockClass = nullptr;

rt::Value invoke(rt::Id self, rt::Sel, rt::Args rest)
{
    const BlockFunction f = g_function(self); // a copy: the block may release itself while running
    return f ? f(rest) : rt::Value();
}

rt::Id copyWithZone(rt::Id self, rt::Sel, rt::Id)
{
    return self;
}

HK_METHODS(kMethods, rt::def<&invoke>("invoke"), rt::def<&copyWithZone>("copyWithZone:"), )

} // namespace

void registerBlockClasses()
{
    g_blockClass = rt::ClassBuilder("NSBlock", rt::rootClass())
                       .ivar<BlockFunction>("_hkFunction")
                       .methods(kMethods())
                       .registerClass();
    g_function.bind(g_blockClass, "_hkFunction");
}

Obj block(BlockFunction function)
{
    ensureRegistered();
    Obj b = rt::createInstance(g_blockClass);
    g_function(b) = std::move(function);
    return b;
}

rt::Value callBlock(rt::Id b, rt::Args args)
{
    if (!b)
        return {};
    if (const BlockFunction *f = g_function.find(b)) {
        const BlockFunction copy = *f;
        return copy ? copy(args) : rt::Value();
    }
    return rt::sendArgs(b, "invoke"_sel, args);
}

} // namespace hk
