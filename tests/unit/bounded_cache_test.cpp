// The budget of a cache of lookups: it never holds more than its bytes, lets the least recently
// used go first, and keeps nothing larger than itself.
#include "offline/bounded_cache.h"

#include <gtest/gtest.h>

#include <string>

namespace mirulex::service::offline {
namespace {

// 64 bytes of bookkeeping count with every value: 100 + 64 each, so three fit in 500.
constexpr std::size_t kBudget = 500;
constexpr std::size_t kValueBytes = 100;

TEST(BoundedCacheTest, TheLeastRecentlyUsedGoFirstWithinTheBudget) {
    BoundedCache<std::string, int> cache(kBudget);
    cache.insert("a", 1, kValueBytes);
    cache.insert("b", 2, kValueBytes);
    cache.insert("c", 3, kValueBytes);
    EXPECT_EQ(cache.find("a"), 1);  // now the most recent
    cache.insert("d", 4, kValueBytes);

    EXPECT_EQ(cache.find("b"), std::nullopt);
    EXPECT_EQ(cache.find("a"), 1);
    EXPECT_EQ(cache.find("c"), 3);
    EXPECT_EQ(cache.find("d"), 4);
    EXPECT_LE(cache.usedBytes(), kBudget);

    cache.insert("c", 30, kValueBytes);  // replaced, not counted twice
    EXPECT_EQ(cache.find("c"), 30);
    EXPECT_EQ(cache.usedBytes(), 3 * (kValueBytes + 64));

    cache.insert("huge", 5, kBudget);
    EXPECT_EQ(cache.find("huge"), std::nullopt);
    EXPECT_EQ(cache.find("a"), 1);
}

}  // namespace
}  // namespace mirulex::service::offline
