#pragma once

#include <cstddef>
#include <memory>
#include <memory_resource>

namespace foundation {

// Memory for many small objects made together and let go together, such as the nodes of a copied
// tree: taken from large blocks, and handed back all at once when the last object made from them
// goes. Thousands of blocks freed one by one, on another thread than the one that made them, held
// up the allocator of every thread making its own. One thread at a time allocates from an arena.
class BlockArena final
{
public:
    BlockArena() : m_resource(kFirstBlockBytes) {}
    BlockArena(const BlockArena &) = delete;
    BlockArena &operator=(const BlockArena &) = delete;

    void *allocate(std::size_t bytes, std::size_t alignment) { return m_resource.allocate(bytes, alignment); }

private:
    static constexpr std::size_t kFirstBlockBytes = 64 * 1024;
    std::pmr::monotonic_buffer_resource m_resource;
};

// Allocates from an arena that every object made with it keeps alive (its control block holds a
// copy of the allocator). Freeing an object gives nothing back until the arena goes.
template<typename T> class ArenaAllocator
{
public:
    using value_type = T;

    explicit ArenaAllocator(std::shared_ptr<BlockArena> arena) : m_arena(std::move(arena)) {}
    template<typename U> ArenaAllocator(const ArenaAllocator<U> &other) : m_arena(other.arena()) {}

    T *allocate(std::size_t n) { return static_cast<T *>(m_arena->allocate(n * sizeof(T), alignof(T))); }
    void deallocate(T *, std::size_t) {}

    const std::shared_ptr<BlockArena> &arena() const { return m_arena; }
    template<typename U> bool operator==(const ArenaAllocator<U> &other) const
    {
        return m_arena == other.arena();
    }

private:
    std::shared_ptr<BlockArena> m_arena;
};

} // namespace foundation
