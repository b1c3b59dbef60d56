/*
 * Checks parseEntityReference, which finds a product's store product id and resource id. Stored
 * ids are trimmed and take precedence. Without them, the code takes the third '|' part of the
 * entity id, or the whole id when it has fewer than three parts, and trims it. That text is read
 * as a product id when it has dots, or as a resource id when it is all digits.
 */
#include "logic/apple_entity_reference.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "models/pricing_entity.h"

namespace ferrolin {
namespace {

TEST(EntityReference, ReadsStoredIdsAndTheEntityIdsThirdPart)
{
    struct Case {
        std::string name;
        std::string entityId;
        std::optional<std::string> storeProductId;
        std::optional<std::string> storeResourceId;
        EntityReference expected;
        bool hasProductId;
        bool hasResourceId;
    };
    // A stored blank resource id trims to "" and is kept rather than filled from the entity id,
    // while hasResourceId counts only a non-empty value. An empty stored product id, by contrast,
    // is filled from the id, as the first case shows.
    const std::vector<Case> cases{
        {"empty product id, dotted third part", "com.example|subscription| com.example.pro ", "", std::nullopt,
         EntityReference{.productId = "com.example.pro", .resourceId = std::nullopt}, true, false},
        {"all-digit third part without a resource id", "com.example|inAppPurchase|6450012345", std::nullopt,
         std::nullopt, EntityReference{.productId = std::nullopt, .resourceId = "6450012345"}, false, true},
        {"blank resource id stays empty", "com.example|inAppPurchase|6450012345", std::nullopt, "  ",
         EntityReference{.productId = std::nullopt, .resourceId = ""}, false, false},
        {"fewer than three parts use the whole id", " 6450012345 ", std::nullopt, std::nullopt,
         EntityReference{.productId = std::nullopt, .resourceId = "6450012345"}, false, true},
        {"a dotted whole id is a product id", "com.example|com.example.coins", std::nullopt, std::nullopt,
         EntityReference{.productId = "com.example|com.example.coins", .resourceId = std::nullopt}, true, false},
        {"stored ids are trimmed and win", "com.example|subscription|com.other.id", " com.example.pro ", " 77 ",
         EntityReference{.productId = "com.example.pro", .resourceId = "77"}, true, true},
        {"a stored resource id is not replaced", "com.example|subscription|123", std::nullopt, "77",
         EntityReference{.productId = std::nullopt, .resourceId = "77"}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the id and the two stored ids are set, so the other fields of the entity play no
        // part in the result.
        const PricingEntity entity{
            .id = c.entityId, .storeProductId = c.storeProductId, .storeResourceId = c.storeResourceId};
        const EntityReference reference = parseEntityReference(entity);
        EXPECT_EQ(reference, c.expected);
        EXPECT_EQ(reference.hasProductId(), c.hasProductId);
        EXPECT_EQ(reference.hasResourceId(), c.hasResourceId);
    }
}

}  // namespace
}  // namespace ferrolin
