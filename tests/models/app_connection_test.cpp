/*
 * Pins the JSON and text forms of an AppConnection. Both write the fields in declaration order,
 * print a local time without a zone suffix, and show an absent account identifier as null.
 */
#include "models/app_connection.h"

#include <gtest/gtest.h>

#include "foundation/json.h"
#include "models/app_connection_json.h"

namespace ferrolin {
namespace {

TEST(AppConnection, JsonWritesTheTimeAsHeldAndAbsentIdentifierAsNull)
{
    const AppConnection connection{.id = "7f1c",
                                   .platform = StorePlatform::apple,
                                   .label = "Main",
                                   .createdAt = DateTime::local(2024, 6, 1, 9, 30),
                                   .connected = true,
                                   .accountIdentifier = std::nullopt,
                                   .isPrimary = false};

    // The local time is written with no trailing Z, unlike the UTC times in other tests, so the
    // writer keeps the time as it was built.
    EXPECT_EQ(compactText(appConnectionToJson(connection)),
              R"({"id":"7f1c","platform":"apple","label":"Main",)"
              R"("createdAt":"2024-06-01T09:30:00.000","connected":true,)"
              R"("accountIdentifier":null,"isPrimary":false})");
    // The text form prefixes enum values with their type, as in StorePlatform.apple, while the
    // JSON writes the bare name.
    EXPECT_EQ(describe(connection),
              "AppConnection(id: 7f1c, platform: StorePlatform.apple, label: Main, "
              "createdAt: 2024-06-01T09:30:00.000, connected: true, accountIdentifier: null, "
              "isPrimary: false)");
}

}  // namespace
}  // namespace ferrolin
