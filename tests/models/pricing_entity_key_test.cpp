/*
 * Checks how pricingEntityKey joins an entity's platform name, connection id and id with double
 * colons. The check runs over a table of platform, connection and id cases.
 */
#include "models/pricing_entity_key.h"

#include <gtest/gtest.h>

#include "models/pricing_entity.h"

namespace ferrolin {
namespace {

TEST(PricingEntityKey, JoinsPlatformConnectionAndIdTable)
{
    struct Case {
        StorePlatform platform;
        std::optional<std::string> connectionId;
        std::string id;
        std::string key;
    };
    // A missing or all-blank connection id becomes none. A connection id with text is trimmed only
    // at its ends ("  conn 2 " becomes "conn 2"), while the entity id is never trimmed.
    const std::vector<Case> cases{
        {StorePlatform::apple, "conn-1", "app|subscription|42", "apple::conn-1::app|subscription|42"},
        {StorePlatform::apple, std::nullopt, "app|appPrice|1", "apple::none::app|appPrice|1"},
        {StorePlatform::apple, "  \t", "app|appPrice|1", "apple::none::app|appPrice|1"},
        {StorePlatform::google, "  conn 2 ", "pkg|subscription|p|b", "google::conn 2::pkg|subscription|p|b"},
        // The id is used as given, blanks included.
        {StorePlatform::google, "c", " pkg|inAppPurchase|p|o ", "google::c:: pkg|inAppPurchase|p|o "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const PricingEntity entity{.id = c.id, .platform = c.platform, .connectionId = c.connectionId};
        EXPECT_EQ(pricingEntityKey(entity), c.key);
    }
}

}  // namespace
}  // namespace ferrolin
