/*
 * Checks PricingChangeSetBuilder::build, which combines a PricingComputation and a
 * PricingChangeSetBuildRequest into a PricingChangeSet. The set holds rows with normalised codes,
 * prices, deltas and statuses, plus risk issues and a fingerprint. The request drives scope,
 * overrides, current store prices, a minimum price and the staleness of the computation. The
 * computation() helper gives three rows (DEU rising, FRA falling, ITA unchanged) and one unmapped
 * code, XKX. request() fixes the identifiers and puts now five minutes after the computation.
 */
#include "logic/pricing_change_set_builder.h"

#include <algorithm>
#include <limits>
#include <map>

#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "models/pricing_change_set_fingerprint.h"
#include "models/pricing_models.h"

namespace ferrolin {
namespace {

// The reference computation time. The request's now is five minutes later, and the staleness test
// moves it to thirty-one minutes.
const DateTime kComputedAt = DateTime::utc(2025, 3, 1, 12);

// Point ids are "pp-<iso3>-old" and "pp-<iso3>-new". The currency is lower-case "eur" so the tests
// can see it upper-cased in the built rows.
TerritoryPricing computedRow(std::string alpha2, std::string iso3, double oldPrice, double newPrice,
                             PricingStatus status = PricingStatus::updated)
{
    const std::string id = "pp-" + iso3 + "-";
    return TerritoryPricing{.countryCode = std::move(alpha2),
                            .iso3Code = iso3,
                            .currencyCode = "eur",
                            .oldPricePoint = ApplePricePoint{id + "old", oldPrice},
                            .newPricePoint = ApplePricePoint{id + "new", newPrice},
                            .status = status,
                            .minimumAllowedPrice = 3.2};
}

PricingComputation computation()
{
    // The lower-case alpha-2 "de" lets the first row check that country codes are upper-cased.
    return PricingComputation{.rows = {computedRow("de", "DEU", 9.99, 10.99), computedRow("FR", "FRA", 9.99, 8.99),
                                       computedRow("IT", "ITA", 9.99, 9.99, PricingStatus::unchanged)},
                              .missingIsoMappings = {"XKX"},
                              .computedAt = kComputedAt};
}

PricingChangeSetBuildRequest request()
{
    return PricingChangeSetBuildRequest{.connectionId = "conn-1",
                                        .entityId = "com.example.app|inAppPurchase|gems",
                                        .entityKey = "apple::conn-1::com.example.app|inAppPurchase|gems",
                                        .entityType = EntityType::inAppPurchase,
                                        .id = "change-set::1",
                                        .now = kComputedAt.addMinutes(5),
                                        .platform = StorePlatform::apple,
                                        .strategyKey = "ppp",
                                        .effectiveAt = DateTime::utc(2025, 3, 3)};
}

// Codes are listed in set order, so the tests check filtering and ordering together.
std::vector<std::string> rowCodes(const PricingChangeSet& set)
{
    std::vector<std::string> codes;
    for (const auto& row : set.rows) {
        codes.push_back(row.iso3Code);
    }
    return codes;
}

TEST(PricingChangeSetBuilder, BuildsRowsAndSetFromComputation)
{
    auto req = request();
    // effectiveAt is rebuilt from the same instant as a non-UTC value, and now is converted to
    // local time. The expectations below show both come back as the same instants, with createdAt
    // in UTC.
    req.effectiveAt = DateTime::fromMicrosecondsSinceEpoch(kComputedAt.addDays(2).microsecondsSinceEpoch(), false);
    req.now = req.now.toLocal();
    const auto set = PricingChangeSetBuilder().build(computation(), req);

    EXPECT_EQ(set.id, "change-set::1");
    EXPECT_EQ(set.entityKey, req.entityKey);
    EXPECT_EQ(set.platform, StorePlatform::apple);
    EXPECT_EQ(set.connectionId, "conn-1");
    EXPECT_EQ(set.entityId, req.entityId);
    EXPECT_EQ(set.createdAt, kComputedAt.addMinutes(5));
    EXPECT_TRUE(set.createdAt.isUtc());
    EXPECT_EQ(set.effectiveAt, kComputedAt.addDays(2));
    EXPECT_EQ(set.sourceComputationAt, kComputedAt);
    // Rows keep the computation's order, and the unchanged ITA row is still included.
    EXPECT_EQ(rowCodes(set), (std::vector<std::string>{"DEU", "FRA", "ITA"}));
    // Codes and currency are upper-cased. delta is new minus old, and deltaPercent is that delta
    // over the old price times 100: (10.99 - 9.99) / 9.99 * 100.
    EXPECT_EQ(set.rows[0],
              (PricingChangeRow{.iso3Code = "DEU",
                                .countryCode = "DE",
                                .currencyCode = "EUR",
                                .oldPrice = 9.99,
                                .newPrice = 10.99,
                                .minimumAllowedPrice = 3.2,
                                .oldPricePointId = "pp-DEU-old",
                                .newPricePointId = "pp-DEU-new",
                                .delta = 10.99 - 9.99,
                                .deltaPercent = (10.99 - 9.99) / 9.99 * 100}));
    EXPECT_EQ(set.rows[2].status, PricingChangeRowStatus::unchanged);
    // The unmapped territory reaches the risk rules as a blocking issue.
    ASSERT_FALSE(set.risks.empty());
    EXPECT_EQ(set.risks[0].code, PricingRiskCode::missingTerritoryMapping);
    // The expected fingerprint is recomputed from effectiveAt, entityKey, two empty collections,
    // the rows and the strategy key.
    EXPECT_EQ(set.fingerprint,
              PricingChangeSetFingerprint::create(set.effectiveAt, set.entityKey, {}, {}, set.rows, "ppp"));
}

// " deu " is trimmed and upper-cased to match DEU, and the blank entry is ignored instead of
// allowing every territory.
TEST(PricingChangeSetBuilder, ScopeIsTrimmedUpperCasedAndNeverWidenedByBlanks)
{
    auto req = request();
    req.allowedTerritories = {" deu ", ""};
    const auto set = PricingChangeSetBuilder().build(computation(), req);
    EXPECT_EQ(rowCodes(set), (std::vector<std::string>{"DEU"}));
    EXPECT_TRUE(set.risks.empty()) << describe(set);  // XKX is out of scope too

    // An exclusion removes a territory even when it is also allowed, and its code is normalised
    // the same way.
    req.allowedTerritories = {"DEU", "FRA"};
    req.excludedTerritories = {"fra "};
    EXPECT_EQ(rowCodes(PricingChangeSetBuilder().build(computation(), req)), (std::vector<std::string>{"DEU"}));
}

// An override outside the allowed scope changes nothing, not even the fingerprint. An override
// inside the scope replaces the new point and marks the row as manual. An override for an allowed
// territory the computation lacks raises a blocking orphanOverride issue.
TEST(PricingChangeSetBuilder, OverridesInAndOutOfScope)
{
    auto req = request();
    req.allowedTerritories = {"DEU", "ESP"};
    const auto plain = PricingChangeSetBuilder().build(computation(), req);

    req.overrides = {{"FRA", ApplePricePoint{"pp-fra-manual", 12.99}}};
    const auto outOfScope = PricingChangeSetBuilder().build(computation(), req);
    EXPECT_EQ(outOfScope.rows, plain.rows);
    EXPECT_EQ(outOfScope.risks, plain.risks);
    EXPECT_EQ(outOfScope.fingerprint, plain.fingerprint);

    req.overrides
        = {{"DEU", ApplePricePoint{"pp-deu-manual", 12.99}}, {"ESP", ApplePricePoint{"pp-esp-manual", 11.99}}};
    const auto set = PricingChangeSetBuilder().build(computation(), req);
    EXPECT_EQ(set.rows[0].newPricePointId, "pp-deu-manual");
    EXPECT_EQ(set.rows[0].newPrice, 12.99);
    EXPECT_TRUE(set.rows[0].isManualOverride);
    ASSERT_EQ(set.risks.size(), 1u);
    EXPECT_EQ(set.risks[0].code, PricingRiskCode::orphanOverride);
    EXPECT_EQ(set.risks[0].affectedIso3Codes, (std::vector<std::string>{"ESP"}));
    EXPECT_TRUE(set.hasBlockers());
    EXPECT_NE(set.fingerprint, plain.fingerprint);
}

// The store's current 10.99 replaces the computed old price 9.99, so delta is 0 and the row is
// unchanged, while the old point id is kept.
TEST(PricingChangeSetBuilder, CurrentStorePriceReplacesOldPriceButKeepsPointId)
{
    auto req = request();
    req.currentPrices = {{"DEU", 10.99}};
    const auto row = PricingChangeSetBuilder().build(computation(), req).rows[0];
    EXPECT_EQ(row.oldPrice, 10.99);
    EXPECT_EQ(row.oldPricePointId, "pp-DEU-old");
    EXPECT_EQ(row.delta, 0.0);
    EXPECT_EQ(row.status, PricingChangeRowStatus::unchanged);
}

// 9.9899999 to 9.99 differs by 0.0000001. That is under the tolerance, so the row is unchanged,
// even though a tiny percentage is still reported. A zero old price leaves deltaPercent empty
// instead of dividing by zero. error and needsMapping rows are blocked whatever their delta.
TEST(PricingChangeSetBuilder, RowStatusAndDeltas)
{
    struct Case {
        std::string label;
        TerritoryPricing computed;
        std::optional<double> deltaPercent;
        PricingChangeRowStatus status;
    };
    const std::vector<Case> cases{
        {"delta below the tolerance", computedRow("DE", "DEU", 9.9899999, 9.99), 0.0000010010011,
         PricingChangeRowStatus::unchanged},
        {"delta of a cent", computedRow("DE", "DEU", 9.98, 9.99), 0.10020040080159617, PricingChangeRowStatus::ready},
        {"zero old price", computedRow("DE", "DEU", 0.0, 0.99), std::nullopt, PricingChangeRowStatus::ready},
        {"failed row", computedRow("DE", "DEU", 9.98, 9.99, PricingStatus::error), 0.10020040080159617,
         PricingChangeRowStatus::blocked},
        {"unmapped row", computedRow("DE", "DEU", 9.98, 9.99, PricingStatus::needsMapping), 0.10020040080159617,
         PricingChangeRowStatus::blocked},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto set = PricingChangeSetBuilder().build({.rows = {c.computed}}, request());
        EXPECT_EQ(set.rows[0].status, c.status);
        ASSERT_EQ(set.rows[0].deltaPercent.has_value(), c.deltaPercent.has_value());
        if (c.deltaPercent) {
            // A tolerance of 1e-9 absorbs floating-point error in the percentage.
            EXPECT_NEAR(*set.rows[0].deltaPercent, *c.deltaPercent, 1e-9);
        }
    }
}

// The row has no new point and an empty currency, and its message is copied to sourceMessageCode.
// The only issue raised is noEffectiveChange for the whole set, since no row changes a price.
TEST(PricingChangeSetBuilder, BlockedRowsRaiseNoIssuesOfTheirOwn)
{
    TerritoryPricing failed = computedRow("DE", "DEU", 9.99, 9.99, PricingStatus::error);
    failed.newPricePoint = std::nullopt;
    failed.currencyCode = "";
    failed.message = "pricingNoRate";
    const auto set = PricingChangeSetBuilder().build({.rows = {failed}, .computedAt = kComputedAt}, request());
    EXPECT_EQ(set.rows[0].status, PricingChangeRowStatus::blocked);
    EXPECT_EQ(set.rows[0].sourceMessageCode, "pricingNoRate");
    ASSERT_EQ(set.risks.size(), 1u);
    EXPECT_EQ(set.risks[0].code, PricingRiskCode::noEffectiveChange);
}

// A territory the computation could not price (no index value, no custom factor), as the
// computation reports it: no new point, and its code among the missing mappings.
TerritoryPricing unpricedRow(std::string iso3, PricingStatus status)
{
    // The alpha-2 code is the first two letters of iso3, "AI" for "AIA". The 0.0 new price is then
    // cleared, which leaves the row unpriced.
    TerritoryPricing row = computedRow(iso3.substr(0, 2), iso3, 4.99, 0.0, status);
    row.newPricePoint = std::nullopt;
    row.message = "ppp_index_missing";
    return row;
}

// An override for the unpriced territory prices it whatever its computed status. Compared with the
// old 4.99, a higher override is ready and an equal one is unchanged, and the territory is no
// longer reported missing. An override for another territory leaves AIA blocked and still missing.
TEST(PricingChangeSetBuilder, ATerritoryPricedByHandIsPricedWhateverTheComputationFound)
{
    struct Case {
        std::string label;
        PricingStatus computed;
        std::map<std::string, ApplePricePoint> overrides;
        PricingChangeRowStatus status;
        std::optional<double> newPrice;
        bool reportedMissing;
    };
    const ApplePricePoint current{"pp-AIA-current", 4.99};
    const ApplePricePoint higher{"pp-AIA-higher", 5.99};
    const std::vector<Case> cases{
        {"no index value, no override", PricingStatus::error, {}, PricingChangeRowStatus::blocked, std::nullopt, true},
        {"no factor, no override",
         PricingStatus::needsMapping,
         {},
         PricingChangeRowStatus::blocked,
         std::nullopt,
         true},
        {"no factor, a higher price by hand",
         PricingStatus::needsMapping,
         {{"AIA", higher}},
         PricingChangeRowStatus::ready,
         5.99,
         false},
        {"no factor, the current price by hand",
         PricingStatus::needsMapping,
         {{"AIA", current}},
         PricingChangeRowStatus::unchanged,
         4.99,
         false},
        {"no index value, the current price by hand",
         PricingStatus::error,
         {{"AIA", current}},
         PricingChangeRowStatus::unchanged,
         4.99,
         false},
        {"another territory priced by hand",
         PricingStatus::needsMapping,
         {{"DEU", higher}},
         PricingChangeRowStatus::blocked,
         std::nullopt,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto req = request();
        req.overrides = c.overrides;
        const PricingComputation source{.rows = {unpricedRow("AIA", c.computed), computedRow("DE", "DEU", 9.99, 10.99)},
                                        .missingIsoMappings = {"AIA"},
                                        .computedAt = kComputedAt};
        const auto set = PricingChangeSetBuilder().build(source, req);
        ASSERT_EQ(set.rows.size(), 2u);
        EXPECT_EQ(set.rows[0].status, c.status);
        EXPECT_EQ(set.rows[0].newPrice, c.newPrice);
        // A missing-mapping issue is expected exactly when the set has blockers, in every case.
        const bool missing = std::ranges::any_of(set.risks, [](const PricingRiskIssue& risk) {
            return risk.code == PricingRiskCode::missingTerritoryMapping;
        });
        EXPECT_EQ(missing, c.reportedMissing) << describe(set);
        EXPECT_EQ(set.hasBlockers(), c.reportedMissing) << describe(set);
    }
}

// minimumPrice 5.0 raises DEU's row minimum from 3.2, while FRA's higher 6.0 stays.
TEST(PricingChangeSetBuilder, MinimumPriceOnlyRaisesRowMinimums)
{
    PricingComputation source = computation();
    source.rows[1].minimumAllowedPrice = 6.0;
    auto req = request();
    req.minimumPrice = 5.0;
    const auto set = PricingChangeSetBuilder().build(source, req);
    EXPECT_EQ(set.rows[0].minimumAllowedPrice, 5.0);
    EXPECT_EQ(set.rows[1].minimumAllowedPrice, 6.0);
}

// The id and the creation time do not enter the fingerprint. A computation 31 minutes old adds
// staleComputation as the last issue, and 5 minutes old does not.
TEST(PricingChangeSetBuilder, FingerprintIgnoresIdAndTimeButStalenessIsReported)
{
    const auto first = PricingChangeSetBuilder().build(computation(), request());
    auto req = request();
    req.id = "change-set::run::rule-1::2025-03-01";
    req.now = kComputedAt.addMinutes(31);
    const auto second = PricingChangeSetBuilder().build(computation(), req);
    EXPECT_EQ(second.fingerprint, first.fingerprint);
    EXPECT_EQ(second.risks.back().code, PricingRiskCode::staleComputation);
    EXPECT_NE(first.risks.back().code, PricingRiskCode::staleComputation);
}

// An infinite override price makes the whole build throw ArgumentError instead of returning a set.
TEST(PricingChangeSetBuilder, NonFinitePriceFailsTheBuild)
{
    auto req = request();
    req.overrides = {{"FRA", ApplePricePoint{"pp-fra-broken", std::numeric_limits<double>::infinity()}}};
    EXPECT_THROW((void)PricingChangeSetBuilder().build(computation(), req), ArgumentError);
}

}  // namespace
}  // namespace ferrolin
