/*
 * Checks the text form of a pricing explanation. describe() must list every field in declaration
 * order, and fields the test leaves unset show their defaults: null optionals, smoothingExponent
 * 1.0, false flags and minimumAllowedPrice 0.0.
 */
#include "models/pricing_explanation.h"

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

const PricingExplanationNote kMissingYear{.code = "missing_index_year"};
// A note with a single argument; its args print as a brace map inside the notes list.
const PricingExplanationNote kSourceStatus{.code = "source_status", .args = {{"code", "no_rate"}}};

TEST(PricingExplanation, TextFormNamesEveryField)
{
    const PricingExplanation explanation{.indexKey = "custom:1",
                                         .baseCountryCode = "US",
                                         .baseCurrencyCode = "USD",
                                         .basePrice = 9.99,
                                         .smoothedFactor = 0.5,
                                         .targetRawPrice = 5,
                                         .selectedPricePointId = "p",
                                         .selectedPrice = 4.99,
                                         .dataCompleteness = DataCompleteness::partial,
                                         .notes = {kSourceStatus}};
    // Whole-number doubles print with a decimal, so targetRawPrice 5 shows as 5.0. Enum values
    // print with their type name, as in DataCompleteness.partial.
    EXPECT_EQ(describe(explanation),
              "PricingExplanation(indexKey: custom:1, baseCountryCode: US, baseCurrencyCode: USD, "
              "basePrice: 9.99, rawFactor: null, smoothingExponent: 1.0, smoothedFactor: 0.5, "
              "targetRawPrice: 5.0, selectedPricePointId: p, selectedPrice: 4.99, "
              "nearestTierDistance: null, preferredEnding: null, preferredEndingApplied: false, "
              "minimumPriceApplied: false, minimumAllowedPrice: 0.0, manualOverrideApplied: false, "
              "customStrategyId: null, dataYear: null, dataCompleteness: DataCompleteness.partial, "
              "notes: [PricingExplanationNote(code: source_status, args: {code: no_rate})])");
}

}  // namespace
}  // namespace ferrolin
