#pragma once

// What the host's class files share: method tables built on first use, and short forms of the
// sends the host makes to its own objects. The host reaches its own getters, setters and drawing
// only through these sends, so a method the in-host bundle replaces changes what the host does.

#include "hostkit/coregraphics.h"
#include "hostkit/objects.h"

#include <span>
#include <type_traits>
#include <utility>

namespace standin {

using rt::operator""_sel;
using hk::Obj;

// A method table as a function with a table built on its first call.
#define STANDIN_METHODS(name, ...)                                                                           \
    std::span<const rt::MethodDefinition> name()                                                             \
    {                                                                                                        \
        static const rt::MethodDefinition table[] = {__VA_ARGS__};                                           \
        return table;                                                                                        \
    }

// How the host's drawing reaches its own getters and drawing: through message send, which is what
// the host does (ViaSend), or by calling the implementation itself (ViaDirect), the reference the
// benchmark measures sends against. Call sites name the implementation and its selector together:
// Via::template call<&impl>(self, "selector"_sel, args...).
template<class F> struct ImpTraits;
template<class R, class S, class... A> struct ImpTraits<R (*)(S, rt::Sel, A...)>
{
    using Result = R;
};

struct ViaSend
{
    template<auto F, class Self, class... A> static auto call(Self self, rt::Sel selector, A &&...args)
    {
        using R = typename ImpTraits<decltype(F)>::Result;
        if constexpr (std::is_void_v<R>)
            rt::send(self, selector, std::forward<A>(args)...);
        else
            return rt::send<R>(self, selector, std::forward<A>(args)...);
    }
};

struct ViaDirect
{
    template<auto F, class Self, class... A> static auto call(Self self, rt::Sel selector, A &&...args)
    {
        return F(self, selector, std::forward<A>(args)...);
    }
};

// An instance of a class by name through +alloc and -init, so the class's own initialiser runs.
inline Obj newObject(const char *className)
{
    return rt::send<Obj>(rt::send<Obj>(rt::lookUpClass(className), "alloc"_sel), "init"_sel);
}

// An instance variable of the host's classes, found by name on first use. Raises for an object of
// another class, as a wrong cast would fail on the platform.
template<class T> class Slot final
{
public:
    constexpr Slot(const char *className, const char *ivarName) : m_class(className), m_name(ivarName) {}

    T *find(rt::Id object) const
    {
        if (!m_ivar) {
            const rt::Class *cls = rt::lookUpClass(m_class);
            m_ivar = cls ? cls->ivar(m_name) : nullptr;
        }
        return m_ivar && object ? m_ivar->pointer<T>(object) : nullptr;
    }
    T &operator()(rt::Id object) const
    {
        T *p = find(object);
        if (!p)
            rt::raise(rt::InvalidArgumentException,
                      std::string(m_name) + " asked of an object that is no " + m_class);
        return *p;
    }

private:
    const char *m_class;
    const char *m_name;
    mutable const rt::Ivar *m_ivar = nullptr;
};

} // namespace standin
