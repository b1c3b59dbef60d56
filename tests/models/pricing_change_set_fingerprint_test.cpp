/*
 * Tests PricingChangeSetFingerprint, which writes a pricing change set as canonical JSON text and
 * digests that text with sha256Hex. The text fixes key order, writes overrides and rows in
 * territory order, prints prices in their shortest round-trip form and includes only some fields
 * of each row. Reordering rows or changing fields outside the text therefore leaves the digest
 * unchanged. A non-finite price throws an ArgumentError. The Example fixture holds one set of
 * inputs, and each test changes part of it.
 */
#include "models/pricing_change_set_fingerprint.h"

#include <algorithm>
#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/crypto.h"
#include "foundation/errors.h"

namespace ferrolin {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

// Rows are given out of iso3 order, and the DEU row has no old price or old price point, so the
// canonical text must both sort the rows and print nulls.
struct Example {
    std::optional<DateTime> effectiveAt = DateTime::utc(2025, 3, 2);
    // The entity key holds a non-ASCII character, which the canonical text keeps unescaped.
    std::string entityKey = "apple::conn-1::com.example.app|subscription|prämie";
    PricingOptions options{.baseCountryCode = "US", .basePricePointId = "pp-usa-999", .preferredEnding = 0.99};
    std::map<std::string, std::string> overrides{{"FRA", "pp-fra-1099"}, {"DEU", "pp-deu-999"}};
    std::vector<PricingChangeRow> rows{
        {.iso3Code = "JPN",
         .countryCode = "JP",
         .currencyCode = "JPY",
         .oldPrice = 1500.0,
         .newPrice = 1500.0,
         .oldPricePointId = "pp-jpn-1500",
         .newPricePointId = "pp-jpn-1500",
         .status = PricingChangeRowStatus::unchanged},
        {.iso3Code = "FRA",
         .countryCode = "FR",
         .currencyCode = "EUR",
         .oldPrice = 9.99,
         .newPrice = 10.99,
         .oldPricePointId = "pp-fra-999",
         .newPricePointId = "pp-fra-1099",
         .delta = 1.0,
         .isManualOverride = true},
        {.iso3Code = "DEU",
         .countryCode = "DE",
         .currencyCode = "EUR",
         .newPrice = 9.99,
         .newPricePointId = "pp-deu-999",
         .isManualOverride = true},
    };
    std::string strategyKey = "ppp";

    [[nodiscard]] std::string text() const
    {
        return PricingChangeSetFingerprint::canonicalText(effectiveAt, entityKey, options, overrides, rows,
                                                          strategyKey);
    }
    [[nodiscard]] std::string fingerprint() const
    {
        return PricingChangeSetFingerprint::create(effectiveAt, entityKey, options, overrides, rows, strategyKey);
    }
};

// Stored sets are compared against fresh fingerprints, so both the text and the digest are pinned.
TEST(PricingChangeSetFingerprint, PinnedExample)
{
    const Example example;
    // Rows come out as DEU, FRA, JPN; rows left at the default status print ready, and each row
    // holds only iso3Code, prices, price point ids and status. Option fields that were not set
    // print their defaults.
    EXPECT_EQ(example.text(),
              R"({"entityKey":"apple::conn-1::com.example.app|subscription|prämie",)"
              R"("options":{"baseCountryCode":"US","basePricePointId":"pp-usa-999","minBasePrice":0.0,)"
              R"("smoothingExponent":1.0,"useNearestRank":false,"preferredEnding":0.99},)"
              R"("strategyKey":"ppp","effectiveAt":"2025-03-02T00:00:00.000Z",)"
              R"("overrides":{"DEU":"pp-deu-999","FRA":"pp-fra-1099"},"rows":[)"
              R"({"iso3Code":"DEU","oldPrice":null,"newPrice":9.99,"oldPricePointId":null,)"
              R"("newPricePointId":"pp-deu-999","status":"ready"},)"
              R"({"iso3Code":"FRA","oldPrice":9.99,"newPrice":10.99,"oldPricePointId":"pp-fra-999",)"
              R"("newPricePointId":"pp-fra-1099","status":"ready"},)"
              R"({"iso3Code":"JPN","oldPrice":1500.0,"newPrice":1500.0,"oldPricePointId":"pp-jpn-1500",)"
              R"("newPricePointId":"pp-jpn-1500","status":"unchanged"}]})");
    EXPECT_EQ(example.fingerprint(), "02e0ccfb9c13ccc7967ae9d28ca1fb080044332de40c03b0e776dbe524d5db51");
}

TEST(PricingChangeSetFingerprint, SameUnderAnyOrderOfRows)
{
    Example example;
    const std::string expected = example.fingerprint();
    // Sorting by iso3Code first lets next_permutation walk all six orders of the three rows, and
    // each order must give the same digest.
    std::ranges::sort(example.rows, {}, &PricingChangeRow::iso3Code);
    do {
        EXPECT_EQ(example.fingerprint(), expected);
    } while (std::ranges::next_permutation(example.rows, {}, &PricingChangeRow::iso3Code).found);

    // Two rows of one territory are blocked by the risk rules, but must not make it order-bound.
    PricingChangeRow second = example.rows[0];
    second.newPrice = 8.99;
    example.rows.push_back(second);
    // After the loop the rows are back in sorted order, so the copy is of DEU; two DEU rows that
    // differ only in newPrice must still give one text whatever their order.
    const std::string withDuplicate = example.fingerprint();
    std::ranges::reverse(example.rows);
    EXPECT_EQ(example.fingerprint(), withDuplicate);
}

TEST(PricingChangeSetFingerprint, IgnoresWhatItDoesNotCover)
{
    Example example;
    const std::string expected = example.fingerprint();
    // Every field changed here lies outside the canonical text, including delta, isManualOverride
    // and sourceMessageCode, so the digest stays the same.
    for (auto& row : example.rows) {
        row.countryCode = "XX";
        row.currencyCode = "";
        row.minimumAllowedPrice = 3.0;
        row.delta = std::nullopt;
        row.deltaPercent = 12.5;
        row.isManualOverride = !row.isManualOverride;
        row.sourceMessageCode = "noRate";
    }
    EXPECT_EQ(example.fingerprint(), expected);
}

TEST(PricingChangeSetFingerprint, ChangesWithWhatItCovers)
{
    const std::string original = Example().fingerprint();
    Example unchangedStatus;
    unchangedStatus.rows[1].status = PricingChangeRowStatus::unchanged;
    Example otherOverride;
    otherOverride.overrides["FRA"] = "pp-fra-1199";
    Example noStartDate;
    noStartDate.effectiveAt = std::nullopt;
    // Each variant changes one covered input: a row status, an override value, or the start date
    // becoming null.
    for (const auto& changed : {unchangedStatus, otherOverride, noStartDate}) {
        EXPECT_NE(changed.fingerprint(), original);
    }
}

TEST(PricingChangeSetFingerprint, EmptySetWithoutStartDate)
{
    const Example base;
    const auto text = PricingChangeSetFingerprint::canonicalText(std::nullopt, "k", base.options, {}, {}, "bigmac");
    // With no start date, overrides or rows, the text ends with effectiveAt as null, an empty
    // object and an empty array.
    EXPECT_THAT(text, ::testing::HasSubstr(R"("effectiveAt":null,"overrides":{},"rows":[]})"));
}

// The JSON writer gave 7.0634787376000006 for this price; a canonical text has one form per value.
TEST(PricingChangeSetFingerprintFault, PricesAreWrittenInTheirShortestRoundTripText)
{
    Example example;
    example.rows[1].newPrice = 7.063478737600001;
    example.rows[2].newPrice = 5000.974999999999;
    example.options.preferredEnding = 0.2994896624413316;
    const std::string text = example.text();
    EXPECT_THAT(text, ::testing::HasSubstr(R"("preferredEnding":0.2994896624413316})"));
    EXPECT_THAT(text, ::testing::HasSubstr(R"("iso3Code":"DEU","oldPrice":null,"newPrice":5000.974999999999,)"));
    EXPECT_THAT(text, ::testing::HasSubstr(R"("iso3Code":"FRA","oldPrice":9.99,"newPrice":7.063478737600001,)"));
    // The fingerprint is sha256Hex of exactly this text, so the text alone determines it.
    EXPECT_EQ(example.fingerprint(), sha256Hex(text));
}

TEST(PricingChangeSetFingerprint, NonFinitePriceFails)
{
    Example nan;
    nan.rows[0].newPrice = std::numeric_limits<double>::quiet_NaN();
    // The message names the row's iso3Code and prints the value as NaN or Infinity; both newPrice
    // and oldPrice are checked.
    EXPECT_THAT(
        [&] { (void)nan.fingerprint(); },
        ThrowsMessage<ArgumentError>(StrEq("Invalid argument(s): Price of \"JPN\" is not a finite number: NaN")));
    Example infinite;
    infinite.rows[1].oldPrice = std::numeric_limits<double>::infinity();
    EXPECT_THAT(
        [&] { (void)infinite.fingerprint(); },
        ThrowsMessage<ArgumentError>(StrEq("Invalid argument(s): Price of \"FRA\" is not a finite number: Infinity")));
}

}  // namespace
}  // namespace ferrolin
