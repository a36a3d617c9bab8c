#include "selector.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace rt {
namespace detail {
struct SelectorName
{
    std::string text;
};
} // namespace detail

namespace {
struct SelectorTable
{
    std::mutex mutex;
    // Keys view the names owned by the values, which never move.
    std::unordered_map<std::string_view, std::unique_ptr<detail::SelectorName>> names;
};

SelectorTable &table()
{
    static auto *t = new SelectorTable; // never destroyed: selectors outlive static destructors
    return *t;
}
} // namespace

Sel Sel::named(std::string_view name)
{
    SelectorTable &t = table();
    std::lock_guard lock(t.mutex);
    if (auto it = t.names.find(name); it != t.names.end())
        return Sel(it->second.get());
    auto owned = std::make_unique<detail::SelectorName>(detail::SelectorName{std::string(name)});
    const detail::SelectorName *raw = owned.get();
    t.names.emplace(std::string_view(raw->text), std::move(owned));
    return Sel(raw);
}

std::string_view Sel::name() const noexcept
{
    return m_name ? std::string_view(m_name->text) : std::string_view();
}

} // namespace rt
