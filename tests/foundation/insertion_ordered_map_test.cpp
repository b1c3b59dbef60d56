/*
 * Checks InsertionOrderedMap, which keeps entries in the order keys first arrived. A later write
 * changes a value in place, and find gives null for an absent key, with case-sensitive matching.
 */
#include "foundation/insertion_ordered_map.h"

#include <string>

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

TEST(InsertionOrderedMap, LaterWriteKeepsTheFirstPosition)
{
    InsertionOrderedMap<std::string, int> map{{"b", 1}, {"a", 2}, {"c", 3}};
    map.insertOrAssign("a", 20);
    map.insertOrAssign("d", 4);
    EXPECT_EQ(map.entries(), (std::vector<std::pair<std::string, int>>{{"b", 1}, {"a", 20}, {"c", 3}, {"d", 4}}));
    EXPECT_EQ(map.values(), (std::vector<int>{1, 20, 3, 4}));
    ASSERT_NE(map.find("a"), nullptr);
    EXPECT_EQ(*map.find("a"), 20);
    EXPECT_EQ(map.find("A"), nullptr);
    EXPECT_TRUE(map.contains("d"));
    EXPECT_EQ(map.size(), 4U);
}

TEST(InsertionOrderedMap, EqualityFollowsOrder)
{
    const InsertionOrderedMap<std::string, int> ab{{"a", 1}, {"b", 2}};
    // A repeated key keeps its first place and its last value, so this list equals ab.
    EXPECT_EQ(ab, (InsertionOrderedMap<std::string, int>{{"a", 0}, {"b", 2}, {"a", 1}}));
    EXPECT_NE(ab, (InsertionOrderedMap<std::string, int>{{"b", 2}, {"a", 1}}));
}

}  // namespace
}  // namespace ferrolin
