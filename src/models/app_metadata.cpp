/*
 * Renders an app's display data as one line of text by chaining one TextForm field call per
 * member.
 */
#include "models/app_metadata.h"

#include "foundation/text_form.h"

namespace ferrolin {

std::string describe(const AppMetadata& value)
{
    // connectionLabel is listed too, so a value read back from the database, where that label is
    // absent, shows the difference from one the sync built.
    return TextForm("AppMetadata")
        .field("appId", value.appId)
        .field("displayName", value.displayName)
        .field("bundleId", value.bundleId)
        .field("platform", value.platform)
        .field("iconAsset", value.iconAsset)
        .field("connectionId", value.connectionId)
        .field("connectionLabel", value.connectionLabel)
        .str();
}

}  // namespace ferrolin
