/*
 * Counts how many territories of one price-point ladder each strategy has data for.
 * buildStrategyCoverage collects the ladder's upper-cased alpha-3 codes and their alpha-2 mappings
 * once, counts each index's keys against the alpha-2 set, and stores the alpha-3 set so
 * countForCustom can later count a custom strategy's keys against the same ladder.
 */
#include "logic/strategy_coverage.h"

#include <algorithm>

#include "foundation/text.h"
#include "models/custom_strategy.h"
#include "models/iso_mappings.h"

namespace ferrolin {

namespace {

int countCovered(const PppIndex& index, const std::set<std::string>& alpha2Codes)
{
    // Counts index entries rather than ladder territories: each key is upper-cased and looked up,
    // so one index holding the same code in two cases counts it twice.
    return static_cast<int>(std::ranges::count_if(
        index, [&alpha2Codes](const auto& entry) { return alpha2Codes.contains(toUpperAscii(entry.first)); }));
}

}  // namespace

int StrategyCoverageSnapshot::countForCustom(const CustomStrategy& strategy) const
{
    return static_cast<int>(std::ranges::count_if(strategy.factors, [this](const auto& factor) {
        // Factor keys are upper-cased before the lookup, so any case of a ladder code counts.
        return ladderTerritories.contains(toUpperAscii(factor.first));
    }));
}

StrategyCoverageSnapshot buildStrategyCoverage(const std::vector<AppleTerritory>& ladder,
                                               const StrategyCoverageIndices& indices)
{
    std::set<std::string> territories;
    std::set<std::string> alpha2Codes;
    for (const AppleTerritory& territory : ladder) {
        // Codes are only upper-cased, not trimmed, so a code with surrounding spaces keeps them.
        const std::string code = toUpperAscii(territory.countryCode);
        if (const auto alpha2 = iso2ForIso3(code)) {
            alpha2Codes.insert(toUpperAscii(*alpha2));
        }
        territories.insert(code);
    }
    // "nearest" counts ladder entries including repeats: a ladder of three entries with one code
    // twice gives a count of 3 but two ladder territories.
    const int count = static_cast<int>(ladder.size());
    std::map<std::string, int> counts{
        {"nearest", count},
        {"ppp", countCovered(indices.ppp, alpha2Codes)},
        {"bigmac", countCovered(indices.bigMac, alpha2Codes)},
        {"spotify", countCovered(indices.spotify, alpha2Codes)},
        {"netflix", countCovered(indices.netflix, alpha2Codes)},
    };
    return {.territoryCount = count, .ladderTerritories = std::move(territories), .countsByKey = std::move(counts)};
}

}  // namespace ferrolin
