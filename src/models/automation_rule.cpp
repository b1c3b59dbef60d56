/*
 * Gives the three automation enums their names, parsing and described forms from their tables, and
 * renders a whole rule as text. Every enum function reads its own EnumTable and passes its type
 * name for the described form. The rule's text lists its settings one field at a time, with the
 * strategy snapshot first rewritten as compact text per key.
 */
#include "models/automation_rule.h"

#include "foundation/text_form.h"

namespace ferrolin {

std::string_view name(AutomationScope value)
{
    return enumName(kAutomationScopeNames, value);
}

AutomationScope automationScopeFromName(std::string_view text)
{
    return enumFromName(kAutomationScopeNames, text, "AutomationScope");
}

std::string describe(AutomationScope value)
{
    // The type name passed here prefixes the described form, in the same way as
    // "TableDensity.<name>".
    return enumText(kAutomationScopeNames, value, "AutomationScope");
}

std::string_view name(AutomationTriggerType value)
{
    return enumName(kAutomationTriggerTypeNames, value);
}

AutomationTriggerType automationTriggerTypeFromName(std::string_view text)
{
    return enumFromName(kAutomationTriggerTypeNames, text, "AutomationTriggerType");
}

std::string describe(AutomationTriggerType value)
{
    return enumText(kAutomationTriggerTypeNames, value, "AutomationTriggerType");
}

std::string_view name(AutomationCadence value)
{
    return enumName(kAutomationCadenceNames, value);
}

AutomationCadence automationCadenceFromName(std::string_view text)
{
    return enumFromName(kAutomationCadenceNames, text, "AutomationCadence");
}

std::string describe(AutomationCadence value)
{
    return enumText(kAutomationCadenceNames, value, "AutomationCadence");
}

std::string describe(const AutomationRule& value)
{
    // Rebuilds the snapshot as a key-sorted std::map of compactText values, so each entry shows as
    // one short value in key order; emplace keeps the first value should a key repeat.
    std::map<std::string, std::string> snapshot;
    for (const auto& [key, entry] : value.strategySnapshot) {
        snapshot.emplace(key, compactText(entry));
    }
    // The rule's members are listed in this fixed order, risk policy, territory sets and times
    // included; a member added to the rule needs its own field line here.
    return TextForm("AutomationRule")
        .field("id", value.id)
        .field("name", value.name)
        .field("enabled", value.enabled)
        .field("scope", value.scope)
        .field("connectionId", value.connectionId)
        .field("appId", value.appId)
        .field("entityId", value.entityId)
        .field("triggerType", value.triggerType)
        .field("cadence", value.cadence)
        .field("localTimeMinutes", value.localTimeMinutes)
        .field("timezoneId", value.timezoneId)
        .field("driftThresholdPercent", value.driftThresholdPercent)
        .field("strategySnapshot", snapshot)
        .field("riskPolicy", value.riskPolicy)
        .field("allowedTerritories", value.allowedTerritories)
        .field("excludedTerritories", value.excludedTerritories)
        .field("maxAbsoluteDeltaPercent", value.maxAbsoluteDeltaPercent)
        .field("maxChangedTerritories", value.maxChangedTerritories)
        .field("minimumPrice", value.minimumPrice)
        .field("requireApproval", value.requireApproval)
        .field("schemaVersion", value.schemaVersion)
        .field("createdAt", value.createdAt)
        .field("updatedAt", value.updatedAt)
        .field("lastEvaluatedAt", value.lastEvaluatedAt)
        .field("nextEvaluationAt", value.nextEvaluationAt)
        .str();
}

}  // namespace ferrolin
