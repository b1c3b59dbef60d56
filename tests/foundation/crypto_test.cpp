/*
 * Checks the crypto helpers: SHA-256 as hex and as 32 raw bytes, random version 4 UUIDs, and
 * random byte strings of a requested length.
 */
#include "foundation/crypto.h"

#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

TEST(Sha256, KnownDigests)
{
    struct Case {
        std::string bytes;
        std::string hex;
    };
    const std::vector<Case> cases{
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(sha256Hex(c.bytes), c.hex);
        const std::string raw = sha256Raw(c.bytes);
        ASSERT_EQ(raw.size(), 32u);
        // The first raw byte must equal the first two hex digits, which ties the raw form to the
        // hex form's byte order.
        EXPECT_EQ(static_cast<unsigned char>(raw[0]), std::stoul(c.hex.substr(0, 2), nullptr, 16));
    }
}

TEST(UuidV4, VersionVariantAndUniqueness)
{
    // The fixed "4" is the version digit. The first digit of the fourth group must be 8, 9, a or b
    // for the variant. Only lowercase hex matches.
    const std::regex pattern("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::string id = uuidV4();
        ASSERT_TRUE(std::regex_match(id, pattern)) << id;
        seen.insert(id);
    }
    // 1000 draws must give 1000 distinct ids; any repeat would shrink the set.
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(RandomBytes, GivesTheCountAsked)
{
    EXPECT_EQ(randomBytes(0), "");
    EXPECT_EQ(randomBytes(48).size(), 48u);
    // A chance match of two 32-byte draws is negligible, so equal results would point to a fixed
    // source.
    EXPECT_NE(randomBytes(32), randomBytes(32));
}

}  // namespace
}  // namespace ferrolin
