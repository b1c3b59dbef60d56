/*
 * Gives the name helpers of the action type and severity enums, a readable dump of an attention
 * item, and the ordering of the attention list. The dump writes description texts through their
 * stored text form. The ordering relies on the type enum being declared in display priority.
 */
#include "models/dashboard_action_item.h"

#include <algorithm>

#include "foundation/text_form.h"
#include "models/stored_user_text.h"

namespace ferrolin {
namespace {

// Turns each UserText into its stored string, keeping the order, so the dump can print the list as
// plain strings.
std::vector<std::string> descriptionTextsOf(const DashboardActionItem& item)
{
    std::vector<std::string> texts;
    for (const UserText& text : item.descriptionTexts) {
        texts.push_back(storedUserText(text));
    }
    return texts;
}

}  // namespace

std::string_view name(DashboardActionType value)
{
    return enumName(kDashboardActionTypeNames, value);
}

DashboardActionType dashboardActionTypeFromName(std::string_view text)
{
    return enumFromName(kDashboardActionTypeNames, text, "DashboardActionType");
}

std::string describe(DashboardActionType value)
{
    return enumText(kDashboardActionTypeNames, value, "DashboardActionType");
}

std::string_view name(DashboardActionSeverity value)
{
    return enumName(kDashboardActionSeverityNames, value);
}

DashboardActionSeverity dashboardActionSeverityFromName(std::string_view text)
{
    return enumFromName(kDashboardActionSeverityNames, text, "DashboardActionSeverity");
}

std::string describe(DashboardActionSeverity value)
{
    return enumText(kDashboardActionSeverityNames, value, "DashboardActionSeverity");
}

std::string describe(const DashboardActionItem& value)
{
    return TextForm("DashboardActionItem")
        .field("id", value.id)
        .field("type", value.type)
        .field("severity", value.severity)
        .field("titleKey", value.titleKey)
        .field("descriptionKey", value.descriptionKey)
        .field("descriptionTexts", descriptionTextsOf(value))
        .field("localizationArgs", value.localizationArgs)
        .field("connectionId", value.connectionId)
        .field("entityKey", value.entityKey)
        .field("auditId", value.auditId)
        .field("draftId", value.draftId)
        .field("watchId", value.watchId)
        .field("createdAt", value.createdAt)
        .field("primaryAction", value.primaryAction)
        .str();
}

// Takes the list by value and sorts that copy; a syncFailure item comes before any staleSync one,
// and two staleSync items at 10:00 and 11:00 come out 11:00 first.
std::vector<DashboardActionItem> sortedForDisplay(std::vector<DashboardActionItem> items)
{
    // The enumerators are declared in display order, so their underlying values rank them.
    std::stable_sort(items.begin(), items.end(), [](const DashboardActionItem& a, const DashboardActionItem& b) {
        if (a.type != b.type) {
            return a.type < b.type;
        }
        // Newer first; stable_sort keeps the input order of items with the same type and time.
        return a.createdAt > b.createdAt;
    });
    return items;
}

}  // namespace ferrolin
