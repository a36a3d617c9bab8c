#pragma once

// Method-table rows for properties that only read or store one member of a class's state:
//     getter<g_layer, &LayerData::bounds>("bounds"), setter<g_layer, &LayerData::bounds>("setBounds:")
// The first argument finds the state of a receiver: an IvarSlot, or the file's own state function
// (data, cell, ...) where that is how the class reaches it. The values travel as the hand-written
// methods pass them: integers as 64-bit, reals as double, objects as ids (an object member is
// returned unretained; a weak one is returned as a value of the live object or nil). Setters of
// object members retain the new object before releasing the old one; copySetter stores a copy;
// weak members are stored without retaining. A setter that does more than store stays hand-written.

#include "ivarslot.h"
#include "runtime/runtime.h"

#include <cstdint>
#include <string_view>
#include <type_traits>

namespace hk {

namespace accessors_detail {

template<class M> struct MemberOf;

template<class D, class T> struct MemberOf<T D::*>
{
    using Type = T;
};

template<class T> struct IsWeak : std::false_type
{
};
template<class T> struct IsWeak<rt::Weak<T>> : std::true_type
{
};

// The type a member travels as through a message send.
template<class T> auto outType()
{
    if constexpr (std::is_same_v<T, bool>)
        return bool();
    else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
        return std::int64_t();
    else if constexpr (std::is_floating_point_v<T>)
        return double();
    else if constexpr (std::is_same_v<T, rt::Ref<rt::Object>>)
        return rt::Id();
    else if constexpr (IsWeak<T>::value)
        return rt::Value();
    else
        return T();
}
template<class T> using Out = decltype(outType<T>());
// A weak member is set from an id, like an object member.
template<class T> using In = std::conditional_t<IsWeak<T>::value, rt::Id, Out<T>>;

template<auto &State, auto Member> struct Accessor
{
    using T = typename MemberOf<decltype(Member)>::Type;

    static Out<T> get(rt::Id self, rt::Sel)
    {
        const T &member = State(self).*Member;
        if constexpr (std::is_same_v<T, rt::Ref<rt::Object>>)
            return member.get();
        else if constexpr (IsWeak<T>::value)
            return rt::Value(member.lock());
        else
            return static_cast<Out<T>>(member);
    }

    static void set(rt::Id self, rt::Sel, In<T> value)
    {
        if constexpr (std::is_same_v<T, rt::Ref<rt::Object>>) {
            // Retained before the old one is released, so storing the object already held keeps it.
            rt::Ref<rt::Object> held(value);
            State(self).*Member = std::move(held);
        } else if constexpr (IsWeak<T>::value) {
            State(self).*Member = value;
        } else {
            State(self).*Member = static_cast<T>(value);
        }
    }

    static void copy(rt::Id self, rt::Sel, rt::Id value)
    {
        static_assert(std::is_same_v<T, rt::Ref<rt::Object>>, "only object members are copied");
        using rt::operator""_sel;
        rt::Ref<rt::Object> copied = rt::send<rt::Ref<rt::Object>>(value, "copy"_sel);
        State(self).*Member = std::move(copied);
    }
};

} // namespace accessors_detail

template<auto &State, auto Member> rt::MethodDefinition getter(std::string_view selector)
{
    return rt::def<&accessors_detail::Accessor<State, Member>::get>(selector);
}

template<auto &State, auto Member> rt::MethodDefinition setter(std::string_view selector)
{
    return rt::def<&accessors_detail::Accessor<State, Member>::set>(selector);
}

template<auto &State, auto Member> rt::MethodDefinition copySetter(std::string_view selector)
{
    return rt::def<&accessors_detail::Accessor<State, Member>::copy>(selector);
}

} // namespace hk
