/*
 * Converts automation run statuses to and from their table names, and renders a whole run as
 * named-field text through TextForm.
 */
#include "models/automation_run.h"

#include "foundation/text_form.h"

namespace ferrolin {

std::string_view name(AutomationRunStatus value)
{
    return enumName(kAutomationRunStatusNames, value);
}

AutomationRunStatus automationRunStatusFromName(std::string_view text)
{
    // Naming and parsing share one table, so feeding name(x) back through this function gives x
    // again.
    return enumFromName(kAutomationRunStatusNames, text, "AutomationRunStatus");
}

std::string describe(AutomationRunStatus value)
{
    return enumText(kAutomationRunStatusNames, value, "AutomationRunStatus");
}

std::string describe(const AutomationRun& value)
{
    // TextForm receives the summary as strings: each JSON value is first turned into its compact
    // text, and the map keeps its key order.
    std::map<std::string, std::string> summary;
    for (const auto& [key, entry] : value.summary) {
        summary.emplace(key, compactText(entry));
    }
    return TextForm("AutomationRun")
        .field("id", value.id)
        .field("ruleId", value.ruleId)
        .field("idempotencyKey", value.idempotencyKey)
        .field("scheduledFor", value.scheduledFor)
        .field("startedAt", value.startedAt)
        .field("completedAt", value.completedAt)
        .field("status", value.status)
        .field("changeSetId", value.changeSetId)
        .field("safeErrorCode", value.safeErrorCode)
        .field("summary", summary)
        .field("schemaVersion", value.schemaVersion)
        .str();
}

}  // namespace ferrolin
