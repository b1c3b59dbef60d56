#pragma once

// Heavy include: the run summary holds JSON values.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/date_time.h"
#include "foundation/enum_table.h"
#include "foundation/json.h"

namespace ferrolin {

// The pipeline writes evaluating (started), awaitingApproval (a pending set was stored),
// succeeded (the rule did not fire), failed and expired; the others are stored vocabulary.
enum class AutomationRunStatus {
    queued,
    evaluating,
    awaitingApproval,
    approved,
    applying,
    succeeded,
    partial,
    failed,
    cancelled,
    expired,
};
inline constexpr EnumTable<AutomationRunStatus, 10> kAutomationRunStatusNames{{
    {AutomationRunStatus::queued, "queued"},
    {AutomationRunStatus::evaluating, "evaluating"},
    {AutomationRunStatus::awaitingApproval, "awaitingApproval"},
    {AutomationRunStatus::approved, "approved"},
    {AutomationRunStatus::applying, "applying"},
    {AutomationRunStatus::succeeded, "succeeded"},
    {AutomationRunStatus::partial, "partial"},
    {AutomationRunStatus::failed, "failed"},
    {AutomationRunStatus::cancelled, "cancelled"},
    {AutomationRunStatus::expired, "expired"},
}};
[[nodiscard]] std::string_view name(AutomationRunStatus value);
[[nodiscard]] AutomationRunStatus automationRunStatusFromName(std::string_view text);
[[nodiscard]] std::string describe(AutomationRunStatus value);

// One evaluation of one rule for one due time.
struct AutomationRun {
    std::string id{};  // "run::" followed by idempotencyKey
    std::string ruleId{};
    // 64 lowercase hexadecimal digits, one per rule, due time and rule version; unique.
    std::string idempotencyKey{};
    DateTime scheduledFor{};                // UTC; the due time evaluated
    std::optional<DateTime> startedAt{};    // UTC
    std::optional<DateTime> completedAt{};  // UTC
    AutomationRunStatus status = AutomationRunStatus::queued;
    std::optional<std::string> changeSetId{};
    // "risk_blocked", "automation_evaluation_failed" or "approval_expired".
    std::optional<std::string> safeErrorCode{};
    std::map<std::string, Json> summary{};  // free-form; empty in every run the system writes
    int schemaVersion = 1;

    bool operator==(const AutomationRun&) const = default;
};

// "AutomationRun(id: …, ruleId: …, …)" naming every field in order; summary values appear as
// compact JSON.
[[nodiscard]] std::string describe(const AutomationRun& value);

}  // namespace ferrolin
