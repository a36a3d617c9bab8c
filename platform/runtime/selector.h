#pragma once

#include "runtimeexport.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace rt {

namespace detail {
struct SelectorName;
} // namespace detail

// An interned method name. Two selectors with the same text are the same pointer, so comparing
// and hashing are pointer operations. Selectors live as long as the process.
class RT_EXPORT Sel final
{
public:
    Sel() noexcept = default;
    static Sel named(std::string_view name);

    std::string_view name() const noexcept;
    bool isNull() const noexcept { return m_name == nullptr; }
    explicit operator bool() const noexcept { return m_name != nullptr; }
    // A stable address, usable as an associated-object key.
    const void *key() const noexcept { return m_name; }
    const detail::SelectorName *id() const noexcept { return m_name; }

    friend bool operator==(Sel a, Sel b) noexcept { return a.m_name == b.m_name; }

private:
    explicit Sel(const detail::SelectorName *name) noexcept : m_name(name) {}
    const detail::SelectorName *m_name = nullptr;
};

inline Sel sel(std::string_view name)
{
    return Sel::named(name);
}

namespace detail {
template<std::size_t N> struct SelectorLiteral
{
    constexpr SelectorLiteral(const char (&text)[N]) { std::copy_n(text, N, m_text); }
    char m_text[N];
};
} // namespace detail

// "drawRect:"_sel interns once per call site, so hot paths pay one guarded load.
template<detail::SelectorLiteral L> Sel operator""_sel()
{
    static const Sel interned = Sel::named(std::string_view(L.m_text, sizeof(L.m_text) - 1));
    return interned;
}

} // namespace rt

template<> struct std::hash<rt::Sel>
{
    std::size_t operator()(rt::Sel s) const noexcept { return std::hash<const void *>()(s.key()); }
};
