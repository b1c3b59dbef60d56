/*
 * Tests how PricingExplanationBuilder turns one territory pricing row plus a shared context into
 * an explanation. Each test starts from kContext and usually from indexRow, then changes one field
 * so its effect on a single output stays isolated. One test pins the whole explanation. The table
 * tests cover note codes and completeness, the preferred-ending flag and the minimum-price flag
 * across edge cases. A fresh builder is made for each call.
 */
#include "logic/pricing_explanation_builder.h"

#include <functional>

#include <gtest/gtest.h>

#include "models/pricing_models.h"

namespace ferrolin {
namespace {

// Shared by every test. Tests that need other options copy it first, so later cases still see
// these values.
const PricingExplanationContext kContext{
    .options = PricingOptions{.baseCountryCode = "US", .smoothingExponent = 0.8, .preferredEnding = 0.99},
    .indexKey = "ppp",
    .baseCurrencyCode = "USD",
    .basePrice = 9.99,
    .manualOverride = false};

// A row computed from a price index with a current store price.
TerritoryPricing indexRow()
{
    // pppFactor 0.5 differs from rawIndexFactor 0.42, so the expected explanation shows which one
    // becomes smoothedFactor and which becomes rawFactor.
    return TerritoryPricing{.countryCode = "DE",
                            .iso3Code = "DEU",
                            .currencyCode = "EUR",
                            .pppFactor = 0.5,
                            .oldPricePoint = ApplePricePoint{.id = "old", .customerPrice = 5.99},
                            .newPricePoint = ApplePricePoint{.id = "new", .customerPrice = 4.99},
                            .status = PricingStatus::updated,
                            .rawIndexFactor = 0.42,
                            .targetRawPrice = 5.25,
                            .minimumAllowedPrice = 0.0,
                            .indexYear = 2024};
}

TEST(PricingExplanationBuilder, IndexRowIsCompleteAndCopiesItsContext)
{
    const PricingExplanation explanation = PricingExplanationBuilder{}.build(indexRow(), kContext);
    // nearestTierDistance is expected as target minus selected price, 5.25 − 4.99 = 0.26. Because
    // 4.99 ends in .99, preferredEndingApplied is true.
    EXPECT_EQ(explanation,
              (PricingExplanation{.indexKey = "ppp",
                                  .baseCountryCode = "US",
                                  .baseCurrencyCode = "USD",
                                  .basePrice = 9.99,
                                  .rawFactor = 0.42,
                                  .smoothingExponent = 0.8,
                                  .smoothedFactor = 0.5,
                                  .targetRawPrice = 5.25,
                                  .selectedPricePointId = "new",
                                  .selectedPrice = 4.99,
                                  .nearestTierDistance = 5.25 - 4.99,
                                  .preferredEnding = 0.99,
                                  .preferredEndingApplied = true,
                                  .minimumPriceApplied = false,
                                  .minimumAllowedPrice = 0.0,
                                  .manualOverrideApplied = false,
                                  .dataYear = 2024,
                                  .dataCompleteness = DataCompleteness::complete}))
        << describe(explanation);
}

TEST(PricingExplanationBuilder, NeedsMappingRowIsLimitedWithEveryNote)
{
    // The row has no price point, raw factor, year or raw target. Its message reappears as the
    // code argument of the source_status note.
    const TerritoryPricing row{
        .countryCode = "XKS", .iso3Code = "XKS", .status = PricingStatus::needsMapping, .message = "missing_mapping"};
    PricingExplanationContext context = kContext;
    context.manualOverride = true;
    const PricingExplanation explanation = PricingExplanationBuilder{}.build(row, context);
    // Notes are expected in a fixed order: raw factor, then year, then source status.
    EXPECT_EQ(explanation.notes,
              (std::vector<PricingExplanationNote>{{.code = "missing_raw_index_factor"},
                                                   {.code = "missing_index_year"},
                                                   {.code = "source_status", .args = {{"code", "missing_mapping"}}}}));
    // No selected price together with a source message gives limited. In the table below, a
    // missing price with no notes stays complete.
    EXPECT_EQ(explanation.dataCompleteness, DataCompleteness::limited);
    EXPECT_EQ(explanation.targetRawPrice, 9.99);  // base price × the row's factor of 1.0
    EXPECT_EQ(explanation.selectedPrice, std::nullopt);
    EXPECT_EQ(explanation.selectedPricePointId, std::nullopt);
    EXPECT_EQ(explanation.nearestTierDistance, std::nullopt);
    EXPECT_FALSE(explanation.preferredEndingApplied);
    EXPECT_FALSE(explanation.minimumPriceApplied);
    // The override flag comes from the context, because the row carries none.
    EXPECT_TRUE(explanation.manualOverrideApplied);
}

TEST(PricingExplanationBuilder, NotesAndCompletenessTable)
{
    // Each case edits a fresh indexRow and then compares the resulting note codes and
    // completeness.
    struct Case {
        const char* name;
        std::function<void(TerritoryPricing&)> edit;
        std::vector<std::string> codes;
        DataCompleteness completeness;
    };
    // With a price, no notes gives complete and any single note gives partial. A source message
    // without a price drops to limited.
    const std::vector<Case> cases{
        {"index row", [](TerritoryPricing&) {}, {}, DataCompleteness::complete},
        {"custom strategy row",
         [](TerritoryPricing& r) { r.indexYear.reset(); },
         {"missing_index_year"},
         DataCompleteness::partial},
        {"no raw factor",
         [](TerritoryPricing& r) { r.rawIndexFactor.reset(); },
         {"missing_raw_index_factor"},
         DataCompleteness::partial},
        {"message with a price",
         [](TerritoryPricing& r) { r.message = "rate_stale"; },
         {"source_status"},
         DataCompleteness::partial},
        {"message without a price",
         [](TerritoryPricing& r) {
             r.message = "no_rate";
             r.newPricePoint.reset();
         },
         {"source_status"},
         DataCompleteness::limited},
        {"no price but no notes", [](TerritoryPricing& r) { r.newPricePoint.reset(); }, {}, DataCompleteness::complete},
    };
    for (const Case& c : cases) {
        // Labels any failure with the case name, since the loop otherwise hides which case failed.
        SCOPED_TRACE(c.name);
        TerritoryPricing row = indexRow();
        c.edit(row);
        const PricingExplanation explanation = PricingExplanationBuilder{}.build(row, kContext);
        std::vector<std::string> codes;
        for (const PricingExplanationNote& note : explanation.notes) {
            codes.push_back(note.code);
        }
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(explanation.dataCompleteness, c.completeness);
    }
}

TEST(PricingExplanationBuilder, PreferredEndingToleranceTable)
{
    struct Case {
        std::optional<double> ending;
        double selected;
        bool applied;
    };
    // With ending 0.99, 4.98 is still accepted but 4.97 and 5.00 are not. 12.49 matches 0.49. When
    // no preferred ending is set, the flag is never applied.
    const std::vector<Case> cases{
        {0.99, 4.99, true},  {0.99, 4.98, true},  {0.99, 4.97, false},
        {0.99, 5.00, false}, {0.49, 12.49, true}, {std::nullopt, 4.99, false},
    };
    for (const Case& c : cases) {
        // The cases have no names, so the selected price identifies them in failure output.
        SCOPED_TRACE(c.selected);
        TerritoryPricing row = indexRow();
        // indexRow always sets newPricePoint, so dereferencing it here is valid.
        row.newPricePoint->customerPrice = c.selected;
        PricingExplanationContext context = kContext;
        context.options.preferredEnding = c.ending;
        EXPECT_EQ(PricingExplanationBuilder{}.build(row, context).preferredEndingApplied, c.applied);
    }
}

TEST(PricingExplanationBuilder, MinimumPriceTable)
{
    struct Case {
        const char* name;
        double minimum;
        std::optional<double> rawTarget;
        double selected;
        bool applied;
    };
    // The flag is set only when the target is below the minimum and the selected price is at or
    // above it. A minimum of 0.0 never sets it.
    const std::vector<Case> cases{
        {"target below the minimum, price at or above it", 2.00, 1.50, 2.09, true},
        {"price exactly at the minimum", 2.00, 1.50, 2.00, true},
        {"target above the minimum", 2.00, 2.10, 2.09, false},
        {"price below the minimum", 2.50, 1.50, 2.09, false},
        {"no minimum", 0.0, 1.50, 2.09, false},
        // Without its own raw target the row's is base price × factor: 9.99 × 0.1.
        {"derived target below the minimum", 2.00, std::nullopt, 2.09, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerritoryPricing row = indexRow();
        row.minimumAllowedPrice = c.minimum;
        // A nullopt target makes the builder derive one from base price × pppFactor. Here that is
        // 9.99 × 0.1 = 0.999, which is below 2.00.
        row.targetRawPrice = c.rawTarget;
        // The factor only affects the derived-target case, because every other case supplies its
        // own raw target.
        row.pppFactor = 0.1;
        row.newPricePoint->customerPrice = c.selected;
        EXPECT_EQ(PricingExplanationBuilder{}.build(row, kContext).minimumPriceApplied, c.applied);
    }
}

}  // namespace
}  // namespace ferrolin
