#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/date_time.h"
#include "foundation/enum_table.h"
#include "models/pricing_change_set.h"

namespace ferrolin {

// The pipeline writes awaitingReview (new) and expired; the others are stored vocabulary.
enum class PendingChangeSetStatus { awaitingReview, approved, rejected, stale, applying, applied, expired };
inline constexpr EnumTable<PendingChangeSetStatus, 7> kPendingChangeSetStatusNames{{
    {PendingChangeSetStatus::awaitingReview, "awaitingReview"},
    {PendingChangeSetStatus::approved, "approved"},
    {PendingChangeSetStatus::rejected, "rejected"},
    {PendingChangeSetStatus::stale, "stale"},
    {PendingChangeSetStatus::applying, "applying"},
    {PendingChangeSetStatus::applied, "applied"},
    {PendingChangeSetStatus::expired, "expired"},
}};
[[nodiscard]] std::string_view name(PendingChangeSetStatus value);
[[nodiscard]] PendingChangeSetStatus pendingChangeSetStatusFromName(std::string_view text);
[[nodiscard]] std::string describe(PendingChangeSetStatus value);

// A change set that an automation rule built and that waits for the user's approval. It owns
// its change set, risks included.
struct PendingChangeSet {
    std::string id{};  // the id of changeSet
    std::string ruleId{};
    std::string runId{};  // at most one pending set per run
    PricingChangeSet changeSet{};
    PendingChangeSetStatus status = PendingChangeSetStatus::awaitingReview;
    int schemaVersion = 1;
    DateTime createdAt{};                  // UTC
    DateTime expiresAt{};                  // UTC; 24 hours after createdAt for every set the pipeline creates
    std::optional<DateTime> reviewedAt{};  // UTC
    std::optional<DateTime> appliedAt{};   // UTC
    std::optional<std::string> rejectionNote{};

    bool operator==(const PendingChangeSet&) const = default;
};

// "PendingChangeSet(id: …, ruleId: …, …)" naming every field in order.
[[nodiscard]] std::string describe(const PendingChangeSet& value);

}  // namespace ferrolin
