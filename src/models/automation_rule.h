#pragma once

// Heavy include: the strategy snapshot holds JSON values. Include this header only where rules
// are built or read.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/date_time.h"
#include "foundation/enum_table.h"
#include "foundation/json.h"
#include "models/pricing_risk_policy.h"

namespace ferrolin {

// Which products a rule covers.
enum class AutomationScope { connection, app, entity };
inline constexpr EnumTable<AutomationScope, 3> kAutomationScopeNames{{
    {AutomationScope::connection, "connection"},
    {AutomationScope::app, "app"},
    {AutomationScope::entity, "entity"},
}};
[[nodiscard]] std::string_view name(AutomationScope value);
[[nodiscard]] AutomationScope automationScopeFromName(std::string_view text);
[[nodiscard]] std::string describe(AutomationScope value);

// When a rule fires.
enum class AutomationTriggerType { manual, scheduled, indexDrift, exchangeRateDrift, competitorChange };
inline constexpr EnumTable<AutomationTriggerType, 5> kAutomationTriggerTypeNames{{
    {AutomationTriggerType::manual, "manual"},
    {AutomationTriggerType::scheduled, "scheduled"},
    {AutomationTriggerType::indexDrift, "indexDrift"},
    {AutomationTriggerType::exchangeRateDrift, "exchangeRateDrift"},
    {AutomationTriggerType::competitorChange, "competitorChange"},
}};
[[nodiscard]] std::string_view name(AutomationTriggerType value);
[[nodiscard]] AutomationTriggerType automationTriggerTypeFromName(std::string_view text);
[[nodiscard]] std::string describe(AutomationTriggerType value);

// How often a scheduled rule is due.
enum class AutomationCadence { daily, weekly, monthly };
inline constexpr EnumTable<AutomationCadence, 3> kAutomationCadenceNames{{
    {AutomationCadence::daily, "daily"},
    {AutomationCadence::weekly, "weekly"},
    {AutomationCadence::monthly, "monthly"},
}};
[[nodiscard]] std::string_view name(AutomationCadence value);
[[nodiscard]] AutomationCadence automationCadenceFromName(std::string_view text);
[[nodiscard]] std::string describe(AutomationCadence value);

// A saved rule that re-prices products without the user at the keyboard. Every change set it
// builds waits for approval. Whether a rule is well formed is AutomationRuleValidator's
// decision; the struct itself accepts any values.
struct AutomationRule {
    std::string id{};
    std::string name{};   // also the name of the rule's background operation
    bool enabled = true;  // a disabled rule is never due
    AutomationScope scope = AutomationScope::entity;
    // Required (not blank) for scope connection; for the other scopes, when set, products must
    // also belong to this connection.
    std::optional<std::string> connectionId{};
    // Required for scope app: products whose entity id equals it or starts with it and "|".
    std::optional<std::string> appId{};
    std::optional<std::string> entityId{};  // required for scope entity
    AutomationTriggerType triggerType = AutomationTriggerType::manual;
    std::optional<AutomationCadence> cadence{};     // required with scheduled
    std::optional<int> localTimeMinutes{};          // minutes after local midnight, 0..1439
    std::string timezoneId{};                       // IANA id in which localTimeMinutes is read
    std::optional<double> driftThresholdPercent{};  // above 0, required with the drift triggers
    // The strategy to compute with: "schemaVersion" (equal to schemaVersion), "key" ("ppp" when
    // absent), "options" (PricingOptions JSON), "observedDriftPercent", "competitorChanged".
    std::map<std::string, Json> strategySnapshot{};
    PricingRiskPolicy riskPolicy{};
    std::vector<std::string> allowedTerritories{};    // alpha-3; empty: every territory
    std::vector<std::string> excludedTerritories{};   // alpha-3; never priced
    std::optional<double> maxAbsoluteDeltaPercent{};  // above 0; replaces the policy's value
    std::optional<int> maxChangedTerritories{};       // at least 1; replaces the policy's value
    std::optional<double> minimumPrice{};             // 0 or more; floor of every minimum allowed price
    bool requireApproval = true;                      // must be true
    int schemaVersion = 1;
    DateTime createdAt{};  // UTC
    // UTC; part of a run's idempotency key, so an edited rule is evaluated again for the same
    // due time.
    DateTime updatedAt{};
    std::optional<DateTime> lastEvaluatedAt{};   // UTC
    std::optional<DateTime> nextEvaluationAt{};  // UTC; a rule without it is never due

    bool operator==(const AutomationRule&) const = default;
};

// "AutomationRule(id: …, name: …, …)" naming every field in order; snapshot values appear as
// compact JSON.
[[nodiscard]] std::string describe(const AutomationRule& value);

}  // namespace ferrolin
