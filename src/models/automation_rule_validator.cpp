/*
 * Checks a saved automation rule against a fixed list of conditions and returns an issue code for
 * each condition it breaks. Small helpers each test one part of the rule: the scope id, the drift
 * trigger, the territory codes and their overlap, and the snapshot version. validate evaluates
 * every condition into a table of outcome and code, then keeps the codes whose condition held, in
 * table order. Only the time-zone check needs state, which is the database reference the validator
 * holds.
 */
#include "models/automation_rule_validator.h"

#include <algorithm>
#include <optional>

#include "foundation/text.h"
#include "models/normalized_codes.h"

namespace ferrolin {
namespace {

bool isBlankOrAbsent(const std::optional<std::string>& id)
{
    // Whitespace-only ids count as absent, so a scope id of "  " fails the same way as a missing
    // one.
    return !id || isBlank(*id);
}

bool hasScopeId(const AutomationRule& rule)
{
    switch (rule.scope) {
    case AutomationScope::connection:
        return !isBlankOrAbsent(rule.connectionId);
    case AutomationScope::app:
        return !isBlankOrAbsent(rule.appId);
    case AutomationScope::entity:
        return !isBlankOrAbsent(rule.entityId);
    }
    // Reached only for a scope value outside the three enumerators, which then fails as
    // invalid_scope.
    return false;
}

bool isDriftTrigger(AutomationTriggerType trigger)
{
    return trigger == AutomationTriggerType::indexDrift || trigger == AutomationTriggerType::exchangeRateDrift;
}

// "Not above 0" rather than "at most 0", so that NaN counts as missing too.
bool isPositive(const std::optional<double>& value)
{
    return value && *value > 0;
}

bool isThreeAsciiLetters(const std::string& code)
{
    const std::string trimmed = trim(code);
    // Trimming first lets " usa " pass, and letters of either case are accepted, so "usa" and
    // "USA" both pass.
    return trimmed.size() == 3 && std::all_of(trimmed.begin(), trimmed.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
           });
}

bool allTerritoriesValid(const AutomationRule& rule)
{
    // Empty lists pass, because all_of over no elements is true.
    return std::all_of(rule.allowedTerritories.begin(), rule.allowedTerritories.end(), isThreeAsciiLetters)
        && std::all_of(rule.excludedTerritories.begin(), rule.excludedTerritories.end(), isThreeAsciiLetters);
}

bool territoriesOverlap(const AutomationRule& rule)
{
    const std::vector<std::string> allowed = normalizedCodes(rule.allowedTerritories);
    const std::vector<std::string> excluded = normalizedCodes(rule.excludedTerritories);
    // std::binary_search is only correct on an ascending range, so this relies on normalizedCodes
    // returning `excluded` sorted.
    return std::any_of(allowed.begin(), allowed.end(), [&](const std::string& code) {
        return std::binary_search(excluded.begin(), excluded.end(), code);
    });
}

// The snapshot's version must be a number equal to the rule's (1.0 counts as 1).
bool snapshotSchemaMatches(const AutomationRule& rule)
{
    // A missing key fails the check, and so does a non-numeric value such as the string "1".
    const auto entry = rule.strategySnapshot.find("schemaVersion");
    return entry != rule.strategySnapshot.end() && entry->second.is_number()
        && entry->second.get<double>() == static_cast<double>(rule.schemaVersion);
}

}  // namespace

std::vector<std::string> AutomationRuleValidator::validate(const AutomationRule& rule) const
{
    const bool scheduled = rule.triggerType == AutomationTriggerType::scheduled;
    // Every condition is computed up front, so all issues are reported together, not just the
    // first. The checks are independent: a scheduled rule with a cadence and localTimeMinutes 1440
    // yields invalid_local_time but not schedule_required, while one with no localTimeMinutes
    // yields schedule_required.
    const std::pair<bool, const char*> checks[] = {
        {!rule.requireApproval, "approval_required"},
        {!hasScopeId(rule), "invalid_scope"},
        {rule.localTimeMinutes && (*rule.localTimeMinutes < 0 || *rule.localTimeMinutes > 1439), "invalid_local_time"},
        {scheduled && (!rule.cadence || !rule.localTimeMinutes), "schedule_required"},
        {isDriftTrigger(rule.triggerType) && !isPositive(rule.driftThresholdPercent), "drift_threshold_required"},
        {!timeZones_.isValid(rule.timezoneId), "invalid_timezone"},
        {!allTerritoriesValid(rule), "invalid_territory"},
        {territoriesOverlap(rule), "territory_overlap"},
        {!snapshotSchemaMatches(rule), "strategy_schema_mismatch"},
        {rule.minimumPrice && *rule.minimumPrice < 0, "invalid_minimum_price"},
        {rule.maxAbsoluteDeltaPercent && !isPositive(rule.maxAbsoluteDeltaPercent), "invalid_max_delta"},
        {rule.maxChangedTerritories && *rule.maxChangedTerritories < 1, "invalid_max_territories"},
    };
    std::vector<std::string> issues;
    for (const auto& [failed, code] : checks) {
        if (failed) {
            issues.emplace_back(code);
        }
    }
    return issues;
}

}  // namespace ferrolin
