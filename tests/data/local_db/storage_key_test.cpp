/*
 * Tests the round trip between a storage key and its optional connection id. Encoding trims the id
 * and writes "id::rest", or just the rest when the trimmed id is empty or absent. Decoding splits
 * at the first "::" only when both the trimmed id and the rest are non-empty; otherwise the whole
 * key comes back unchanged with no id.
 */
#include "data/local_db/storage_key.h"

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

TEST(StorageKey, EncodesTheTrimmedConnectionId)
{
    struct Case {
        std::optional<std::string> connectionId;
        std::string expected;
    };
    // Empty and whitespace-only ids are treated like an absent id.
    for (const Case& c : {Case{"acc1", "acc1::com.a"}, Case{"  acc1 ", "acc1::com.a"}, Case{std::nullopt, "com.a"},
                          Case{"", "com.a"}, Case{" \t", "com.a"}}) {
        SCOPED_TRACE(c.connectionId.value_or("<absent>"));
        EXPECT_EQ(encodeStorageKey(c.connectionId, "com.a"), c.expected);
    }
}

TEST(StorageKey, DecodesAtTheFirstSeparator)
{
    struct Case {
        std::string key;
        StorageKey expected;
    };
    // The id is trimmed but the rest keeps its trailing space. Later separators stay in the rest.
    // An empty or blank id, or an empty rest, returns the whole key with no id.
    const std::vector<Case> cases{
        {"acc1::com.a", {"acc1", "com.a"}},
        {" acc1 ::com.a ", {"acc1", "com.a "}},
        {"acc1::com.a::extra", {"acc1", "com.a::extra"}},
        {"com.a", {std::nullopt, "com.a"}},
        {"::com.a", {std::nullopt, "::com.a"}},
        {"acc1::", {std::nullopt, "acc1::"}},
        {" ::com.a", {std::nullopt, " ::com.a"}},
        {"", {std::nullopt, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(decodeStorageKey(c.key), c.expected);
    }
}

}  // namespace
}  // namespace ferrolin
