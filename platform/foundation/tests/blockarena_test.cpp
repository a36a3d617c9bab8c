#include "foundation/blockarena.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

struct Counted
{
    explicit Counted(int &alive) : alive(alive) { ++alive; }
    ~Counted() { --alive; }
    int &alive;
    char payload[48] = {};
};

} // namespace

// Objects made from an arena keep it alive, and it goes with the last of them: a copied tree's
// nodes outlive the copy that made them, and may be let go in any order on any thread.
TEST(BlockArena, livesAsLongAsTheLastObjectMadeFromIt)
{
    int alive = 0;
    std::vector<std::shared_ptr<Counted>> objects;
    std::weak_ptr<foundation::BlockArena> arena;
    {
        auto made = std::make_shared<foundation::BlockArena>();
        arena = made;
        const foundation::ArenaAllocator<char> allocator(made);
        for (int i = 0; i < 5000; ++i) // more than its first block holds
            objects.push_back(std::allocate_shared<Counted>(allocator, alive));
    }
    EXPECT_EQ(alive, 5000);
    for (size_t i = 0; i < objects.size(); ++i) {
        // Every object still reads what it was made with while the others go, first to last.
        EXPECT_EQ(&objects[i]->alive, &alive);
        objects[i].reset();
        if (i + 1 < objects.size()) {
            EXPECT_FALSE(arena.expired());
        }
    }
    EXPECT_EQ(alive, 0);
    EXPECT_TRUE(arena.expired());
}
