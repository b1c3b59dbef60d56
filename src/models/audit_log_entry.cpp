/*
 * Gives the entry status its names and its lenient reading from storage, and renders a whole audit
 * entry as text and as JSON. The JSON embeds each change through auditLogChangeToJson in the order
 * the entry holds them, and writes the platform and status by name.
 */
#include "models/audit_log_entry.h"

#include "foundation/json.h"
#include "foundation/text_form.h"
#include "models/audit_log_change_json.h"
#include "models/audit_log_entry_json.h"

namespace ferrolin {

std::string_view name(AuditEntryStatus value)
{
    return enumName(kAuditEntryStatusNames, value);
}

std::string describe(AuditEntryStatus value)
{
    return enumText(kAuditEntryStatusNames, value, "AuditEntryStatus");
}

AuditEntryStatus auditEntryStatusFromStored(const std::optional<std::string>& text)
{
    // A present text goes through enumFromNameOrNone, which gives none instead of failing on a
    // name not in the table; value_or then maps that none and absent text alike to done, so
    // "in_progress" gives inProgress and "finished" gives done.
    const auto status = text ? enumFromNameOrNone(kAuditEntryStatusNames, *text) : std::nullopt;
    return status.value_or(AuditEntryStatus::done);
}

std::string describe(const AuditLogEntry& value)
{
    return TextForm("AuditLogEntry")
        .field("id", value.id)
        .field("platform", value.platform)
        .field("appId", value.appId)
        .field("timestamp", value.timestamp)
        .field("summary", value.summary)
        .field("connectionId", value.connectionId)
        .field("changes", value.changes)
        .field("success", value.success)
        .field("preserveCurrentPrices", value.preserveCurrentPrices)
        .field("automationRuleId", value.automationRuleId)
        .field("automationRunId", value.automationRunId)
        .field("changeSetId", value.changeSetId)
        .field("status", value.status)
        .field("introductoryOffers", value.introductoryOffers)
        .str();
}

Json auditLogEntryToJson(const AuditLogEntry& value)
{
    Json json = Json::object();
    json["id"] = value.id;
    json["platform"] = std::string(name(value.platform));
    json["appId"] = value.appId;
    json["timestamp"] = value.timestamp.toIso8601String();
    json["summary"] = value.summary;
    json["connectionId"] = optionalToJson(value.connectionId);
    json["changes"] = arrayToJson(value.changes, auditLogChangeToJson);
    json["success"] = value.success;
    json["preserveCurrentPrices"] = optionalToJson(value.preserveCurrentPrices);
    json["automationRuleId"] = optionalToJson(value.automationRuleId);
    json["automationRunId"] = optionalToJson(value.automationRunId);
    json["changeSetId"] = optionalToJson(value.changeSetId);
    // The status is written by its table name, such as "outcome_unknown", the same text
    // auditEntryStatusFromStored reads back.
    json["status"] = std::string(name(value.status));
    json["introductoryOffers"] = value.introductoryOffers;
    return json;
}

}  // namespace ferrolin
