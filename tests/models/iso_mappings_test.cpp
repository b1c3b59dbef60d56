/*
 * Checks the ISO 3166 alpha-2 to alpha-3 table and the lookups built on it. The table is a fixed
 * sequence of 250 pairs in which each code is unique, and iso3ForIso2 and iso2ForIso3 must invert
 * each other over all of it. Lookups match exactly, with no trimming and no case folding.
 */
#include "models/iso_mappings.h"

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

TEST(IsoMappings, TableHoldsEveryPairInItsOrder)
{
    ASSERT_EQ(iso2ToIso3.size(), 250u);
    EXPECT_EQ(iso2ToIso3.front(), (IsoCodePair{"AF", "AFG"}));
    EXPECT_EQ(iso2ToIso3.back(), (IsoCodePair{"ZW", "ZWE"}));
    const auto kyrgyzstan
        = std::find_if(iso2ToIso3.begin(), iso2ToIso3.end(), [](const IsoCodePair& pair) { return pair.iso2 == "KG"; });
    ASSERT_NE(kyrgyzstan, iso2ToIso3.end());
    // XK sits directly after KG rather than among the X codes, and this exact slot is part of the
    // pinned order.
    EXPECT_EQ(*std::next(kyrgyzstan), (IsoCodePair{"XK", "XKS"}));

    std::set<std::string_view> iso2;
    std::set<std::string_view> iso3;
    for (const auto& pair : iso2ToIso3) {
        SCOPED_TRACE(pair.iso2);
        EXPECT_EQ(pair.iso2.size(), 2u);
        EXPECT_EQ(pair.iso3.size(), 3u);
        EXPECT_TRUE(std::all_of(pair.iso3.begin(), pair.iso3.end(), [](char c) { return c >= 'A' && c <= 'Z'; }));
        iso2.insert(pair.iso2);
        iso3.insert(pair.iso3);
    }
    EXPECT_EQ(iso2.size(), 250u);
    EXPECT_EQ(iso3.size(), 250u);
}

TEST(IsoMappings, LookupsAreExactInverses)
{
    struct Case {
        std::string iso2;
        std::string iso3;
    };
    for (const auto& c : {Case{"XK", "XKS"}, Case{"GB", "GBR"}, Case{"US", "USA"}, Case{"RO", "ROU"}, Case{"SS", "SSD"},
                          Case{"AX", "ALA"}, Case{"BQ", "BES"}, Case{"TL", "TLS"}}) {
        SCOPED_TRACE(c.iso2);
        EXPECT_EQ(iso3ForIso2(c.iso2), c.iso3);
        EXPECT_EQ(iso2ForIso3(c.iso3), c.iso2);
    }
    // iso3ToIso2() is the reverse map; 250 entries means no two pairs collapse onto one alpha-3
    // key.
    ASSERT_EQ(iso3ToIso2().size(), 250u);
    for (const auto& pair : iso2ToIso3) {
        SCOPED_TRACE(pair.iso3);
        EXPECT_EQ(iso2ForIso3(pair.iso3), std::string(pair.iso2));
    }
}

TEST(IsoMappings, UnknownOrLowerCaseCodesFindNothing)
{
    // Each of these is rejected by exact matching: lower case, a leading space, an empty text,
    // codes absent from the table, and an alpha-3 code passed to the alpha-2 lookup.
    for (const std::string code : {"UK", "EU", "us", "", " US", "USA"}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(iso3ForIso2(code), std::nullopt);
    }
    for (const std::string code : {"usa", "ROM", "XKX", "US", "GBR "}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(iso2ForIso3(code), std::nullopt);
    }
}

}  // namespace
}  // namespace ferrolin
