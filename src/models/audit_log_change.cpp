#include "models/audit_log_change.h"

#include "foundation/json.h"
#include "foundation/text_form.h"
#include "models/audit_log_change_json.h"

namespace ferrolin {

std::string_view name(AuditChangeStatus value)
{
    return enumName(kAuditChangeStatusNames, value);
}

AuditChangeStatus auditChangeStatusFromName(std::string_view text)
{
    return enumFromName(kAuditChangeStatusNames, text, "AuditChangeStatus");
}

std::string describe(AuditChangeStatus value)
{
    return enumText(kAuditChangeStatusNames, value, "AuditChangeStatus");
}

AuditChangeStatus auditChangeStatusFromStored(const std::optional<std::string>& text)
{
    const auto status = text ? enumFromNameOrNone(kAuditChangeStatusNames, *text) : std::nullopt;
    return status.value_or(AuditChangeStatus::succeeded);
}

std::string describe(const AuditLogChange& value)
{
    return TextForm("AuditLogChange")
        .field("countryCode", value.countryCode)
        .field("entityId", value.entityId)
        .field("oldPrice", value.oldPrice)
        .field("newPrice", value.newPrice)
        .field("countryName", value.countryName)
        .field("currencyCode", value.currencyCode)
        .field("indexName", value.indexName)
        .field("basePriceUsd", value.basePriceUsd)
        .field("multiplier", value.multiplier)
        .field("status", value.status)
        .field("errorCode", value.errorCode)
        .field("created", value.created)
        .field("planType", value.planType)
        .str();
}

Json auditLogChangeToJson(const AuditLogChange& value)
{
    Json json = Json::object();
    json["countryCode"] = value.countryCode;
    json["entityId"] = value.entityId;
    json["oldPrice"] = value.oldPrice;
    json["newPrice"] = value.newPrice;
    json["countryName"] = optionalToJson(value.countryName);
    json["currencyCode"] = optionalToJson(value.currencyCode);
    json["indexName"] = optionalToJson(value.indexName);
    json["basePriceUsd"] = optionalToJson(value.basePriceUsd);
    json["multiplier"] = optionalToJson(value.multiplier);
    json["status"] = std::string(name(value.status));
    json["errorCode"] = optionalToJson(value.errorCode);
    json["created"] = value.created;
    json["planType"] = optionalToJson(value.planType);
    return json;
}

}  // namespace ferrolin
