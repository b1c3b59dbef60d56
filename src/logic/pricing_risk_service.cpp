/*
 * Checks a pricing change set for risks. evaluate runs checkRow on each ready row, then adds the
 * set-wide checks into one Findings collector: no ready rows, duplicate territories, missing
 * mappings, orphan overrides, the territory count, staleness and the start date. Findings merges
 * everything by code into one issue per code. It takes severity and blocking from kDefinitions and
 * builds an id from the code name and a stableHash of its territories. It then sorts blocking
 * issues first. kDefinitions and the sort tiebreak both depend on PricingRiskCode keeping its
 * declaration order.
 */
#include "logic/pricing_risk_service.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>

#include "foundation/text.h"
#include "foundation/text_form.h"
#include "logic/us_pacific_calendar.h"

namespace ferrolin {

namespace {

using Severity = PricingRiskSeverity;

// Indexed by the code's declaration order.
constexpr std::array<PricingRiskDefinition, kPricingRiskCodeNames.size()> kDefinitions{{
    {Severity::info, true},       // noEffectiveChange
    {Severity::critical, true},   // missingCurrentPrice
    {Severity::critical, true},   // missingNewPrice
    {Severity::critical, true},   // missingCurrency
    {Severity::critical, true},   // missingTerritoryMapping
    {Severity::critical, true},   // duplicateTerritory
    {Severity::critical, true},   // priceBelowMinimum
    {Severity::critical, true},   // invalidPrice
    {Severity::critical, true},   // startDateTooEarly
    {Severity::critical, true},   // startDateInPast
    {Severity::critical, true},   // largeChange
    {Severity::critical, false},  // criticalChange
    {Severity::warning, false},   // zeroOldPrice
    {Severity::warning, false},   // largeBatch
    {Severity::warning, false},   // appleExistingSubscriberPriceDecrease
    {Severity::warning, false},   // staleComputation
    {Severity::critical, true},   // orphanOverride
    {Severity::critical, true},   // maxDeltaExceeded
    {Severity::critical, true},   // maxTerritoryCountExceeded
    {Severity::critical, true},   // staleReview
    {Severity::critical, true},   // priceOutOfRange
}};

// The cast assumes the codes are numbered from 0 in declaration order, as kDefinitions is laid
// out.
std::size_t codeIndex(PricingRiskCode code)
{
    return static_cast<std::size_t>(code);
}

// Message arguments show a broken price as "NaN" or "Infinity" rather than failing.
std::string argumentText(double value)
{
    return textFormValue(value);
}

// UTF-8 decoded to code points; a byte that starts no valid sequence stands for itself.
std::vector<std::uint16_t> utf16Units(std::string_view text)
{
    // Code points above 0xFFFF are split into a surrogate pair, so the hash matches one taken over
    // UTF-16 text. For example, U+1F600 becomes 0xD83D, 0xDE00.
    std::vector<std::uint16_t> units;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The sequence length comes from the lead byte's high bits: 0xxxxxxx gives 1, 110xxxxx
        // gives 2, 1110xxxx gives 3 and 11110xxx gives 4. A continuation byte or a byte of 0xF8 or
        // above gives 0, which marks it invalid.
        const std::size_t length = lead < 0x80 ? 1
            : (lead >> 5) == 0x6               ? 2
            : (lead >> 4) == 0xE               ? 3
            : (lead >> 3) == 0x1E              ? 4
                                               : 0;
        bool valid = length > 0 && i + length <= text.size();
        // 0x7F >> length keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three
        // and 0x07 for four.
        std::uint32_t codePoint = length == 1 ? lead : lead & (0x7Fu >> length);
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        // A sequence cut short by the end of the text or by a non-continuation byte emits only its
        // lead byte and resumes at the next byte.
        if (!valid) {
            units.push_back(lead);
            ++i;
            continue;
        }
        if (codePoint >= 0x10000) {
            codePoint -= 0x10000;
            units.push_back(static_cast<std::uint16_t>(0xD800 + (codePoint >> 10)));
            units.push_back(static_cast<std::uint16_t>(0xDC00 + (codePoint & 0x3FF)));
        } else {
            units.push_back(static_cast<std::uint16_t>(codePoint));
        }
        i += length;
    }
    return units;
}

// An absent price is not invalid here, because the missing-price checks handle it. NaN, infinities
// and negative values are invalid.
bool isInvalidPrice(const std::optional<double>& price)
{
    return price && (!std::isfinite(*price) || *price < 0);
}

// The findings of one evaluation: per code the territories and the message arguments.
class Findings {
public:
    // Territory codes are upper-cased into a set, so the same territory found twice is listed
    // once. An empty code records the finding with no territory.
    void add(PricingRiskCode code, std::string_view iso3 = {}, const std::map<std::string, std::string>& values = {})
    {
        Finding& finding = findings_[code];
        if (!iso3.empty()) {
            finding.territories.insert(toUpperAscii(iso3));
        }
        // A code found in several territories keeps the arguments of the last one.
        for (const auto& [key, value] : values) {
            finding.args[key] = value;
        }
    }

    // Territories come out of the set in sorted order, so an equal code and territory set hash to
    // the same id in every evaluation. Only criticalChange can require acknowledgement, and only
    // when the policy asks for it.
    [[nodiscard]] std::vector<PricingRiskIssue> issues(const PricingRiskPolicy& policy) const
    {
        std::vector<PricingRiskIssue> issues;
        for (const auto& [code, finding] : findings_) {
            std::vector<std::string> territories(finding.territories.begin(), finding.territories.end());
            const auto definition = PricingRiskService::definition(code);
            issues.push_back(PricingRiskIssue{.id = std::string(name(code))
                                                  + "::" + PricingRiskService::stableHash(join(territories, "|")),
                                              .code = code,
                                              .severity = definition.severity,
                                              .blocking = definition.blocking,
                                              .requiresAcknowledgement = code == PricingRiskCode::criticalChange
                                                  && policy.requireAcknowledgementForCritical,
                                              .affectedIso3Codes = std::move(territories),
                                              .args = finding.args});
        }
        // The comparator puts blocking issues first, then the gravest severity, then the code's
        // declaration order.
        std::ranges::sort(issues, [](const PricingRiskIssue& left, const PricingRiskIssue& right) {
            if (left.blocking != right.blocking) {
                return left.blocking;
            }
            // Severities are declared from the mildest to the gravest.
            if (left.severity != right.severity) {
                return left.severity > right.severity;
            }
            return codeIndex(left.code) < codeIndex(right.code);
        });
        return issues;
    }

private:
    struct Finding {
        std::set<std::string> territories;
        std::map<std::string, std::string> args;
    };
    std::map<PricingRiskCode, Finding> findings_;
};

void checkRow(const PricingChangeRow& row, const std::string& iso3, const PricingRiskContext& context,
              Findings& findings)
{
    const auto& policy = context.policy;
    // The three missing-data checks run only when the policy enables them. The invalid-price
    // checks below always run.
    if (policy.blockMissingCurrentPrice && !row.oldPrice) {
        findings.add(PricingRiskCode::missingCurrentPrice, iso3);
    }
    if (policy.blockMissingNewPrice && !row.newPrice) {
        findings.add(PricingRiskCode::missingNewPrice, iso3);
    }
    if (policy.blockMissingCurrency && trim(row.currencyCode).empty()) {
        findings.add(PricingRiskCode::missingCurrency, iso3);
    }
    // The new and old prices are checked separately, but both land under the same code and
    // territory, so a row with two bad prices still yields one entry.
    if (isInvalidPrice(row.newPrice)) {
        findings.add(PricingRiskCode::invalidPrice, iso3);
    }
    if (isInvalidPrice(row.oldPrice)) {
        findings.add(PricingRiskCode::invalidPrice, iso3);
    }
    // A computed price the store would refuse (base × factor × rate past its top, a minimum lifted
    // above it) is never sent: the store's answer would only say "try again".
    if (const auto range = context.priceRanges.find(iso3); range != context.priceRanges.end() && row.newPrice
        && std::isfinite(*row.newPrice) && !range->second.holds(*row.newPrice)) {
        findings.add(PricingRiskCode::priceOutOfRange, iso3);
    }
    // Comparisons with NaN are false, so a NaN price raises only invalidPrice below.
    if (row.newPrice && row.minimumAllowedPrice > 0 && *row.newPrice < row.minimumAllowedPrice) {
        findings.add(PricingRiskCode::priceBelowMinimum, iso3, {{"minimum", argumentText(row.minimumAllowedPrice)}});
    }
    // When the old price is 0, the change equals the new price, so the new price is passed as
    // "delta".
    if (row.oldPrice && *row.oldPrice == 0.0 && row.newPrice && *row.newPrice != *row.oldPrice) {
        findings.add(PricingRiskCode::zeroOldPrice, iso3, {{"delta", argumentText(*row.newPrice)}});
    }
    // Only App Store subscriptions flag a drop in price, and only as a non-blocking warning.
    if (context.platform == StorePlatform::apple && context.entityType == EntityType::subscription && row.delta
        && *row.delta < 0) {
        findings.add(PricingRiskCode::appleExistingSubscriberPriceDecrease, iso3);
    }
    // This check needs both a delta percent and a policy maximum. The magnitude is compared, so
    // −30 against a maximum of 25 is exceeded.
    if (row.deltaPercent && policy.maxAbsoluteDeltaPercent
        && std::abs(*row.deltaPercent) > *policy.maxAbsoluteDeltaPercent) {
        findings.add(PricingRiskCode::maxDeltaExceeded, iso3,
                     {{"maximum", argumentText(*policy.maxAbsoluteDeltaPercent)}});
    }
}

// Without a start date nothing is checked. On the App Store, a day before today in Pacific time is
// in the past, today is too early, and a later day passes.
void checkStartDate(const PricingRiskContext& context, Findings& findings)
{
    if (!context.effectiveAt) {
        return;
    }
    if (context.platform == StorePlatform::apple) {
        // App Store Connect takes a calendar day and judges "today" in US Pacific time. The day
        // sent is the one the user picked, the local calendar day of the instant, so that day is
        // compared with today in California, as the picker and the writers count.
        const DateTime local = context.effectiveAt->toLocal();
        // Builds a UTC date from the local year, month and day so that it can be compared as a
        // date with the Pacific day.
        const DateTime day = DateTime::utc(local.year(), local.month(), local.day());
        const DateTime today = usPacificDay(context.now);
        if (day < today) {
            findings.add(PricingRiskCode::startDateInPast);
        } else if (day == today) {
            findings.add(PricingRiskCode::startDateTooEarly);
        }
        return;
    }
    // Google only refuses instants before today (UTC).
    const DateTime now = context.now.toUtc();
    // Compares the instant with midnight UTC today. Any time today or later passes.
    if (context.effectiveAt->isBefore(DateTime::utc(now.year(), now.month(), now.day()))) {
        findings.add(PricingRiskCode::startDateInPast);
    }
}

}  // namespace

PricingRiskDefinition PricingRiskService::definition(PricingRiskCode code)
{
    // Looks the code up in kDefinitions by its position.
    return kDefinitions.at(codeIndex(code));
}

std::string PricingRiskService::stableHash(std::string_view text)
{
    // These are the standard 32-bit FNV-1a offset basis and prime. Each unit is XORed in before
    // the multiply.
    std::uint32_t hash = 2166136261u;
    for (const std::uint16_t unit : utf16Units(text)) {
        hash ^= unit;
        hash *= 16777619u;
    }
    // The buffer holds eight hex digits and the terminator.
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", hash);
    return digits;
}

std::vector<PricingRiskIssue> PricingRiskService::evaluate(const std::vector<PricingChangeRow>& rows,
                                                           const PricingRiskContext& context) const
{
    Findings findings;
    std::map<std::string, int> territoryCounts;
    int readyCount = 0;
    for (const auto& row : rows) {
        // Rows in any status other than ready are ignored by every row check and by the counts.
        if (row.status != PricingChangeRowStatus::ready) {
            continue;
        }
        ++readyCount;
        // Codes are upper-cased before counting, so "fra" and "FRA" count as the same territory
        // for duplicateTerritory.
        const std::string iso3 = toUpperAscii(row.iso3Code);
        ++territoryCounts[iso3];
        checkRow(row, iso3, context, findings);
    }
    if (readyCount == 0) {
        findings.add(PricingRiskCode::noEffectiveChange);
    }
    for (const auto& [iso3, count] : territoryCounts) {
        if (count > 1) {
            findings.add(PricingRiskCode::duplicateTerritory, iso3);
        }
    }
    for (const auto& iso3 : context.missingMappings) {
        findings.add(PricingRiskCode::missingTerritoryMapping, iso3);
    }
    for (const auto& iso3 : context.orphanOverrides) {
        findings.add(PricingRiskCode::orphanOverride, iso3);
    }
    const auto& policy = context.policy;
    // For example, 12 ready rows against a maximum of 10 add maxTerritoryCountExceeded with count
    // 12 and maximum 10.
    if (policy.maxChangedTerritories && readyCount > *policy.maxChangedTerritories) {
        findings.add(
            PricingRiskCode::maxTerritoryCountExceeded, {},
            {{"count", std::to_string(readyCount)}, {"maximum", std::to_string(*policy.maxChangedTerritories)}});
    }
    // The age in microseconds is compared with the raw tick count of the policy's freshness
    // threshold.
    const auto age = context.now.toUtc().differenceMicroseconds(context.sourceComputationAt.toUtc());
    if (age > policy.freshnessThreshold.count()) {
        findings.add(PricingRiskCode::staleComputation);
    }
    checkStartDate(context, findings);
    return findings.issues(policy);
}

}  // namespace ferrolin
