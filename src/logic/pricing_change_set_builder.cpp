/*
 * Builds a change set from one pricing computation and a build request. Each computed row inside
 * the request's territory scope becomes a change row with old and new prices, delta and status.
 * The finished rows then go to the risk service together with unpriced missing mappings and
 * orphaned overrides, and a fingerprint is taken over the rows and the in-scope overrides. One
 * Scope, built from the allowed and excluded sets at the start of build, filters rows, missing
 * mappings and overrides alike.
 */
#include "logic/pricing_change_set_builder.h"

#include <cmath>

#include "foundation/text.h"
#include "models/pricing_change_set_fingerprint.h"
#include "models/pricing_models.h"

namespace ferrolin {

namespace {

// Prices closer than this are the same price.
constexpr double kPriceTolerance = 1e-6;

// Trims and upper-cases each code and drops blanks, so " fra " and "FRA" become one entry and a
// set of blanks only counts as empty.
std::set<std::string> normalisedCodes(const std::set<std::string>& codes)
{
    std::set<std::string> normalised;
    for (const auto& code : codes) {
        std::string trimmed = upperTrimmed(code);
        if (!trimmed.empty()) {
            normalised.insert(std::move(trimmed));
        }
    }
    return normalised;
}

class Scope {
public:
    explicit Scope(const PricingChangeSetBuildRequest& request)
        : allowed_(normalisedCodes(request.allowedTerritories))
        , excluded_(normalisedCodes(request.excludedTerritories))
    { }

    // The queried code is upper-cased but not trimmed, so it matches the normalised sets only when
    // it carries no surrounding spaces.
    [[nodiscard]] bool contains(const std::string& code) const
    {
        const std::string upper = toUpperAscii(code);
        // An empty allow-list admits every code; exclusion is tested afterwards, so a code that is
        // both allowed and excluded is out of scope.
        if (!allowed_.empty() && !allowed_.contains(upper)) {
            return false;
        }
        return !excluded_.contains(upper);
    }

private:
    std::set<std::string> allowed_;
    std::set<std::string> excluded_;
};

// Yields a copy of the value at exactly `key`, with no case folding, or nullopt when the key is
// absent.
template <typename T>
std::optional<T> findIn(const std::map<std::string, T>& map, const std::string& key)
{
    const auto found = map.find(key);
    return found == map.end() ? std::nullopt : std::optional<T>(found->second);
}

// A price the user gave replaces whatever the computation could or could not find: a territory
// without an index value or factor that the user priced by hand is priced.
PricingChangeRowStatus rowStatus(const TerritoryPricing& computed, bool manual, const std::optional<double>& delta)
{
    // Only error and needsMapping rows can be blocked, and only without a manual point; every
    // other status falls through to the delta test.
    if (!manual && (computed.status == PricingStatus::error || computed.status == PricingStatus::needsMapping)) {
        return PricingChangeRowStatus::blocked;
    }
    // A NaN delta passes neither test and counts as unchanged.
    if (!delta || std::abs(*delta) >= kPriceTolerance) {
        // No delta (no old or no new price) reads ready; a delta of 0.5 is ready, and 2e-7 is
        // unchanged.
        return PricingChangeRowStatus::ready;
    }
    return PricingChangeRowStatus::unchanged;
}

PricingChangeRow changeRow(const TerritoryPricing& computed, const PricingChangeSetBuildRequest& request)
{
    // This upper-cased code is both the currentPrices lookup key and the code the row reports.
    const std::string iso3Code = toUpperAscii(computed.iso3Code);
    // A store price read just now beats the one the computation started from, but the row keeps
    // the computation's old point id.
    std::optional<double> oldPrice = findIn(request.currentPrices, iso3Code);
    if (!oldPrice && computed.oldPricePoint) {
        oldPrice = computed.oldPricePoint->customerPrice;
    }
    const auto manualPoint = findIn(request.overrides, computed.iso3Code);
    // A manual point replaces the computed new point for the price, the id and the status.
    const auto newPoint = manualPoint ? manualPoint : computed.newPricePoint;
    const auto newPrice = newPoint ? std::optional(newPoint->customerPrice) : std::nullopt;
    const auto delta = oldPrice && newPrice ? std::optional(*newPrice - *oldPrice) : std::nullopt;
    // Relative to the old price: old 4.99 and new 5.99 give delta 1.00 and about 20.04 percent; an
    // old price of 0 leaves the percent empty.
    const auto deltaPercent = delta && *oldPrice != 0.0 ? std::optional(*delta / *oldPrice * 100) : std::nullopt;
    // The larger of the two minimums wins: a request minimum of 0.99 over a computed 0.49 gives
    // 0.99, while a request minimum at or below the computed one keeps the computed one.
    const double minimum = request.minimumPrice && *request.minimumPrice > computed.minimumAllowedPrice
        ? *request.minimumPrice
        : computed.minimumAllowedPrice;
    return PricingChangeRow{.iso3Code = iso3Code,
                            .countryCode = toUpperAscii(computed.countryCode),
                            .currencyCode = toUpperAscii(computed.currencyCode),
                            .oldPrice = oldPrice,
                            .newPrice = newPrice,
                            .minimumAllowedPrice = minimum,
                            .oldPricePointId
                            = computed.oldPricePoint ? std::optional(computed.oldPricePoint->id) : std::nullopt,
                            .newPricePointId = newPoint ? std::optional(newPoint->id) : std::nullopt,
                            .delta = delta,
                            .deltaPercent = deltaPercent,
                            .isManualOverride = manualPoint.has_value(),
                            .status = rowStatus(computed, manualPoint.has_value(), delta),
                            .sourceMessageCode = computed.message};
}

// In-scope overrides whose upper-cased code has no row, kept in the spelling the request gave
// them; the risk context receives them.
std::set<std::string> orphanOverrides(const std::map<std::string, ApplePricePoint>& overrides,
                                      const std::set<std::string>& rowCodes, const Scope& scope)
{
    std::set<std::string> orphans;
    for (const auto& [territory, point] : overrides) {
        if (scope.contains(territory) && !rowCodes.contains(toUpperAscii(territory))) {
            orphans.insert(territory);
        }
    }
    return orphans;
}

// In-scope overrides reduced to their point ids, so choosing another point changes the fingerprint
// while overrides out of scope leave it as it is.
std::map<std::string, std::string> fingerprintOverrides(const std::map<std::string, ApplePricePoint>& overrides,
                                                        const Scope& scope)
{
    std::map<std::string, std::string> inScope;
    for (const auto& [territory, point] : overrides) {
        if (scope.contains(territory)) {
            inScope.emplace(territory, point.id);
        }
    }
    return inScope;
}

}  // namespace

PricingChangeSet PricingChangeSetBuilder::build(const PricingComputation& computation,
                                                const PricingChangeSetBuildRequest& request) const
{
    const Scope scope(request);
    std::vector<PricingChangeRow> rows;
    // Upper-cased codes of the rows kept, against which overrides are checked for orphans.
    std::set<std::string> rowCodes;
    for (const auto& computed : computation.rows) {
        if (scope.contains(computed.iso3Code)) {
            rows.push_back(changeRow(computed, request));
            rowCodes.insert(rows.back().iso3Code);
        }
    }
    // Collects every override, in scope or not, so that a missing mapping with a manual price is
    // not reported.
    std::set<std::string> priced;
    for (const auto& [territory, point] : request.overrides) {
        priced.insert(toUpperAscii(territory));
    }
    std::set<std::string> missingMappings;
    for (const auto& code : computation.missingIsoMappings) {
        if (scope.contains(code) && !priced.contains(toUpperAscii(code))) {
            missingMappings.insert(code);
        }
    }
    // Risks are evaluated over the complete row list, after every in-scope row has been built.
    auto risks = riskService_.evaluate(
        rows,
        PricingRiskContext{.effectiveAt = request.effectiveAt,
                           .entityType = request.entityType,
                           .now = request.now,
                           .platform = request.platform,
                           .policy = request.policy,
                           .sourceComputationAt = computation.computedAt,
                           .missingMappings = std::move(missingMappings),
                           .orphanOverrides = orphanOverrides(request.overrides, rowCodes, scope),
                           .priceRanges = request.priceRanges});
    auto fingerprint = PricingChangeSetFingerprint::create(request.effectiveAt, request.entityKey, request.options,
                                                           fingerprintOverrides(request.overrides, scope), rows,
                                                           request.strategyKey);
    // Rows and risks are moved in last, after evaluate and create have read them.
    return PricingChangeSet{.id = request.id,
                            .fingerprint = std::move(fingerprint),
                            .entityKey = request.entityKey,
                            .platform = request.platform,
                            .connectionId = request.connectionId,
                            .entityId = request.entityId,
                            .strategyKey = request.strategyKey,
                            .optionsSnapshot = request.options,
                            .createdAt = request.now.toUtc(),
                            .effectiveAt
                            = request.effectiveAt ? std::optional(request.effectiveAt->toUtc()) : std::nullopt,
                            .rows = std::move(rows),
                            .risks = std::move(risks),
                            .sourceComputationAt = computation.computedAt.toUtc()};
}

}  // namespace ferrolin
