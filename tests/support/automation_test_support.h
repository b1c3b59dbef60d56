#pragma once

// Automation values for the core tests (header-only; no Qt).

#include <map>
#include <set>
#include <string>
#include <utility>

#include "foundation/time_zone_database.h"
#include "models/automation_rule.h"

namespace ferrolin::test {

// A time-zone database that knows exactly the ids it is given, each at a fixed offset from UTC
// (no daylight-saving time).
class FakeTimeZoneDatabase final : public TimeZoneDatabase {
public:
    // Every zone at offset 0.
    explicit FakeTimeZoneDatabase(const std::set<std::string>& ids = {"UTC", "Europe/Paris"})
    {
        for (const std::string& id : ids) {
            offsetMinutes_.emplace(id, 0);
        }
    }
    // Offsets in minutes east of UTC.
    [[nodiscard]] static FakeTimeZoneDatabase withOffsets(std::map<std::string, int> offsetMinutes)
    {
        FakeTimeZoneDatabase zones(std::set<std::string>{});
        zones.offsetMinutes_ = std::move(offsetMinutes);
        return zones;
    }

    [[nodiscard]] bool isValid(const std::string& id) const override { return offsetMinutes_.contains(id); }

    [[nodiscard]] LocalDateTime toLocal(const std::string& id, const DateTime& instant) const override
    {
        const DateTime shifted = instant.toUtc().addMinutes(offset(id));
        return LocalDateTime{.year = shifted.year(),
                             .month = shifted.month(),
                             .day = shifted.day(),
                             .hour = shifted.hour(),
                             .minute = shifted.minute(),
                             .second = shifted.second()};
    }

    [[nodiscard]] DateTime toUtc(const std::string& id, const LocalDateTime& local) const override
    {
        return DateTime::utc(local.year, local.month, local.day, local.hour, local.minute, local.second)
            .addMinutes(-offset(id));
    }

private:
    [[nodiscard]] int offset(const std::string& id) const
    {
        const auto found = offsetMinutes_.find(id);
        if (found == offsetMinutes_.end()) {
            throw UnknownTimeZoneError(id);
        }
        return found->second;
    }

    std::map<std::string, int> offsetMinutes_;
};

// A rule of this cadence, local time (minutes) and zone, evaluated at `now`, is next due at
// `expected`.
struct NextEvaluationCase {
    std::string name;
    DateTime now;
    AutomationCadence cadence;
    int minutes;
    std::string zone;
    DateTime expected;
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
