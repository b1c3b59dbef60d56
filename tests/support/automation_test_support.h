#pragma once

// Automation values for the core tests (header-only; no Qt).

#include <set>
#include <string>
#include <utility>

#include "foundation/time_zone_database.h"
#include "models/automation_rule.h"

namespace ferrolin::test {

// A time-zone database that knows exactly the ids it is given.
class FakeTimeZoneDatabase final : public TimeZoneDatabase {
public:
    explicit FakeTimeZoneDatabase(std::set<std::string> ids = {"UTC", "Europe/Paris"})
        : ids_(std::move(ids))
    { }

    [[nodiscard]] bool isValid(const std::string& id) const override { return ids_.contains(id); }

private:
    std::set<std::string> ids_;
};

// A rule that passes validation: daily at 09:00 Paris time for one app, due at `nextEvaluationAt`.
inline AutomationRule validRule(std::string id, std::optional<DateTime> nextEvaluationAt = std::nullopt)
{
    return AutomationRule{
        .id = std::move(id),
        .name = "Daily reprice",
        .enabled = true,
        .scope = AutomationScope::app,
        .connectionId = "acc1",
        .appId = "com.example",
        .entityId = std::nullopt,
        .triggerType = AutomationTriggerType::scheduled,
        .cadence = AutomationCadence::daily,
        .localTimeMinutes = 540,
        .timezoneId = "Europe/Paris",
        .driftThresholdPercent = std::nullopt,
        .strategySnapshot = {{"schemaVersion", 1}, {"key", "ppp"}, {"options", Json{{"baseCountryCode", "US"}}}},
        .riskPolicy = {},
        .allowedTerritories = {"DEU", "FRA"},
        .excludedTerritories = {"USA"},
        .maxAbsoluteDeltaPercent = 30.0,
        .maxChangedTerritories = 50,
        .minimumPrice = 0.0,
        .requireApproval = true,
        .schemaVersion = 1,
        .createdAt = DateTime::utc(2025, 1, 1, 8),
        .updatedAt = DateTime::utc(2025, 1, 2, 8),
        .lastEvaluatedAt = std::nullopt,
        .nextEvaluationAt = nextEvaluationAt,
    };
}

}  // namespace ferrolin::test
