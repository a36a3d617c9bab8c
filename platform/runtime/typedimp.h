#pragma once

// Typed method implementations: write a method as an ordinary function
//     Rect frame(Id self, Sel cmd);              void setFrame(Id self, Sel cmd, Rect r);
//     Value format(Id self, Sel cmd, Id fmt, Args rest);   // variadic: a trailing Args
// and install it with def<&frame>("frame") in a method table. The adapter reads each argument
// as its parameter type (raising NSInvalidArgumentException on a wrong kind or count) and
// derives the type-encoding text from the signature.

#include "classbuilder.h"
#include "exception.h"
#include "value.h"

#include <cstddef>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace rt {

namespace detail {

template<class T> std::string valueEncoding()
{
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_void_v<U>)
        return "v";
    else if constexpr (std::is_same_v<U, bool>)
        return "B";
    else if constexpr (std::is_integral_v<U>)
        return "q";
    else if constexpr (std::is_floating_point_v<U>)
        return "d";
    else if constexpr (std::is_same_v<U, Class *>)
        return "#";
    else if constexpr (std::is_same_v<U, Object *> || std::is_same_v<U, Ref<Object>>)
        return "@";
    else if constexpr (std::is_same_v<U, Sel>)
        return ":";
    else if constexpr (std::is_same_v<U, Point>)
        return "{Point}";
    else if constexpr (std::is_same_v<U, Size>)
        return "{Size}";
    else if constexpr (std::is_same_v<U, Rect>)
        return "{Rect}";
    else if constexpr (std::is_same_v<U, Range>)
        return "{Range}";
    else if constexpr (std::is_same_v<U, Value>)
        return "?";
    else if constexpr (std::is_same_v<U, Args>)
        return "...";
    else if constexpr (std::is_pointer_v<U>)
        return "^";
    else
        static_assert(!sizeof(U), "no runtime value kind for this type");
}

[[noreturn]] RT_EXPORT void wrongArgumentCount(Id self, Sel cmd, std::size_t expected, std::size_t given);
RT_EXPORT Class *selfAsClass(Id self, Sel cmd);

template<class... A> constexpr bool lastIsArgs()
{
    if constexpr (sizeof...(A) == 0)
        return false;
    else
        return std::is_same_v<std::remove_cvref_t<std::tuple_element_t<sizeof...(A) - 1, std::tuple<A...>>>,
                              Args>;
}

template<class F> struct TypedImp;

template<class R, class Self, class... A> struct TypedImp<R (*)(Self, Sel, A...)>
{
    static_assert(std::is_same_v<Self, Id> || std::is_same_v<Self, Class *>,
                  "the receiver parameter is Id, or Class * for class methods");

    static constexpr bool variadic = lastIsArgs<A...>();
    static constexpr std::size_t fixed = variadic ? sizeof...(A) - 1 : sizeof...(A);

    template<class P, std::size_t I> static decltype(auto) argument(Args args)
    {
        if constexpr (std::is_same_v<std::remove_cvref_t<P>, Args>)
            return args.subspan(I);
        else
            return args[I].template as<std::remove_cvref_t<P>>();
    }

    template<auto F, std::size_t... I>
    static Value call(Id self, Sel cmd, Args args, std::index_sequence<I...>)
    {
        Self receiver;
        if constexpr (std::is_same_v<Self, Class *>)
            receiver = selfAsClass(self, cmd);
        else
            receiver = self;
        if constexpr (std::is_void_v<R>) {
            F(receiver, cmd, argument<A, I>(args)...);
            return Value();
        } else {
            return Value(F(receiver, cmd, argument<A, I>(args)...));
        }
    }

    template<auto F> static Value invoke(Id self, Sel cmd, Args args)
    {
        if (variadic ? args.size() < fixed : args.size() != fixed)
            wrongArgumentCount(self, cmd, fixed, args.size());
        return call<F>(self, cmd, args, std::index_sequence_for<A...>{});
    }

    static std::string encoding()
    {
        std::string text = valueEncoding<R>() + "@:";
        ((text += valueEncoding<A>()), ...);
        return text;
    }
};

} // namespace detail

template<auto F> Value thunk(Id self, Sel cmd, Args args)
{
    return detail::TypedImp<decltype(F)>::template invoke<F>(self, cmd, args);
}

// The uniform implementation of a typed function, and its type-encoding text.
template<auto F> inline constexpr Imp imp = &thunk<F>;

template<auto F> const std::string &types()
{
    static const std::string text = detail::TypedImp<decltype(F)>::encoding();
    return text;
}

template<auto F> MethodDefinition def(std::string_view selector)
{
    return MethodDefinition{selector, imp<F>, types<F>()};
}

} // namespace rt
