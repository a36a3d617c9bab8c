#pragma once

#include "class.h"
#include "runtimeexport.h"
#include "value.h"

#include <array>
#include <type_traits>
#include <utility>

namespace rt {

namespace detail {
// The slow path of a send: sends +initialize when the receiver's class has not had it, finds the
// implementation through the superclass chain and caches it. Never null: a selector the class
// does not answer gives an implementation that raises.
RT_EXPORT Imp lookUpImp(Class *cls, Sel selector);

inline Imp findImp(Class *cls, Sel selector)
{
    if (Imp imp = cls->cachedImp(selector))
        return imp;
    return lookUpImp(cls, selector);
}

template<class R> R convertResult(Value &&v)
{
    static_assert(!detail::isObjectPointer<R> || std::is_same_v<R, Class *>,
                  "an object result must be taken as Ref<Object> (or Value): a raw pointer could "
                  "outlive the only reference to a new object");
    if constexpr (std::is_void_v<R>)
        return;
    else if constexpr (std::is_same_v<R, Value>)
        return std::move(v);
    else
        return v.as<R>();
}
} // namespace detail

// Sends selector to receiver with the arguments in order; answers the method's result converted
// to R (Value by default). A nil receiver answers a zero / nil R and runs nothing.
// A selector the receiver does not answer raises an NSInvalidArgumentException.
template<class R = Value, class... A> R send(Id receiver, Sel selector, A &&...args)
{
    if (!receiver)
        return detail::convertResult<R>(Value());
    // The cache is read before the arguments are written: a load issued just after a store to an
    // address with the same offset within a page waits for it, so the other order made the send's
    // time depend on where the stack and the cache happened to lie.
    Imp imp = detail::findImp(receiver->isa(), selector);
    const std::array<Value, sizeof...(A)> argv{Value(std::forward<A>(args))...};
    return detail::convertResult<R>(imp(receiver, selector, Args(argv)));
}

// The form for variadic methods and argument lists built at run time.
template<class R = Value> R sendArgs(Id receiver, Sel selector, Args args)
{
    if (!receiver)
        return detail::convertResult<R>(Value());
    Imp imp = detail::findImp(receiver->isa(), selector);
    return detail::convertResult<R>(imp(receiver, selector, args));
}

// A send to the superclass of definingClass, the class whose method is running (for a class
// method, its metaclass). self stays the receiver. Name the selector rather than passing cmd on:
// after a swap, cmd is the replacing selector.
template<class R = Value, class... A> R sendSuper(Class *definingClass, Id self, Sel selector, A &&...args)
{
    if (!self)
        return detail::convertResult<R>(Value());
    Class *super = definingClass ? definingClass->superclass() : nullptr;
    if (!super)
        return detail::convertResult<R>(Value());
    Imp imp = detail::findImp(super, selector); // before the arguments, as in send
    const std::array<Value, sizeof...(A)> argv{Value(std::forward<A>(args))...};
    return detail::convertResult<R>(imp(self, selector, Args(argv)));
}

template<class R = Value> R sendSuperArgs(Class *definingClass, Id self, Sel selector, Args args)
{
    if (!self || !definingClass || !definingClass->superclass())
        return detail::convertResult<R>(Value());
    Imp imp = detail::findImp(definingClass->superclass(), selector);
    return detail::convertResult<R>(imp(self, selector, args));
}

// Calls an implementation directly (one saved before it was replaced, for instance).
template<class R = Value, class... A> R callImp(Imp imp, Id self, Sel selector, A &&...args)
{
    const std::array<Value, sizeof...(A)> argv{Value(std::forward<A>(args))...};
    return detail::convertResult<R>(imp(self, selector, Args(argv)));
}

} // namespace rt
