#pragma once

#include <optional>
#include <string>
#include <vector>

#include "foundation/date_time.h"
#include "models/pricing_change_row.h"
#include "models/pricing_enums.h"
#include "models/pricing_options.h"
#include "models/pricing_risk_issue.h"

namespace ferrolin {

// New prices for one priced product of one store connection, as they are reviewed, checked by
// the risk rules, kept while they wait for approval and written to the store. Two sets with
// equal fingerprints describe the same price change, whatever their ids, times and risks.
struct PricingChangeSet {
    // "change-set::" and the build time in microseconds, or "change-set::run::" and the
    // automation run's idempotency key.
    std::string id{};
    std::string fingerprint{};  // 64 lowercase hexadecimal digits
    std::string entityKey{};
    StorePlatform platform = StorePlatform::apple;
    std::optional<std::string> connectionId{};
    std::string entityId{};
    std::string strategyKey{};
    PricingOptions optionsSnapshot{};       // "options" in JSON
    DateTime createdAt{};                   // UTC
    std::optional<DateTime> effectiveAt{};  // UTC; the chosen Apple start date, none for Google
    std::vector<PricingChangeRow> rows{};   // one per territory in scope, in computation order
    std::vector<PricingRiskIssue> risks{};  // sorted as the risk rules sort them
    DateTime sourceComputationAt{};         // UTC; computedAt of the source computation

    [[nodiscard]] bool hasBlockers() const;

    bool operator==(const PricingChangeSet&) const = default;
};

[[nodiscard]] std::string describe(const PricingChangeSet& value);

}  // namespace ferrolin
