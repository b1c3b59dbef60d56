/*
 * Gives the name, parse and text helpers of the source platform and fetch status enums, a readable
 * dump of a watch item, and the watch item id. Each enum helper reads its name table from the
 * header, so changing an entry there changes every name these helpers give and accept.
 */
#include "models/competitor_watch_item.h"

#include "foundation/text_form.h"

namespace ferrolin {

std::string_view name(CompetitorSourcePlatform value)
{
    return enumName(kCompetitorSourcePlatformNames, value);
}

CompetitorSourcePlatform competitorSourcePlatformFromName(std::string_view text)
{
    return enumFromName(kCompetitorSourcePlatformNames, text, "CompetitorSourcePlatform");
}

std::string describe(CompetitorSourcePlatform value)
{
    return enumText(kCompetitorSourcePlatformNames, value, "CompetitorSourcePlatform");
}

std::string_view name(CompetitorFetchStatus value)
{
    return enumName(kCompetitorFetchStatusNames, value);
}

CompetitorFetchStatus competitorFetchStatusFromName(std::string_view text)
{
    return enumFromName(kCompetitorFetchStatusNames, text, "CompetitorFetchStatus");
}

std::string describe(CompetitorFetchStatus value)
{
    return enumText(kCompetitorFetchStatusNames, value, "CompetitorFetchStatus");
}

std::string describe(const CompetitorWatchItem& value)
{
    return TextForm("CompetitorWatchItem")
        .field("id", value.id)
        .field("platform", value.platform)
        .field("externalAppId", value.externalAppId)
        .field("displayName", value.displayName)
        .field("enabled", value.enabled)
        .field("countryCodes", value.countryCodes)
        .field("includeAppPrice", value.includeAppPrice)
        .field("includeIapPrices", value.includeIapPrices)
        .field("createdAt", value.createdAt)
        .field("lastCheckedAt", value.lastCheckedAt)
        .field("lastViewedAt", value.lastViewedAt)
        .field("lastStatus", value.lastStatus)
        .field("lastErrorCode", value.lastErrorCode)
        .str();
}

std::string competitorWatchItemId(CompetitorStorePlatform platform, std::string_view externalAppId)
{
    // Takes the lookup platform (CompetitorStorePlatform), not the item's source platform, so the
    // middle part is "appStore" or "playStore"; the same platform and app id always give the same
    // id, which is what keeps one app from being watched twice.
    return "watch::" + std::string(name(platform)) + "::" + std::string(externalAppId);
}

}  // namespace ferrolin
