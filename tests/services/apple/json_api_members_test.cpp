/*
 * Checks the JSON:API member readers against one document that holds a member of each JSON kind.
 * The lenient readers return an empty value for a member of the wrong kind. The strict readers
 * return empty only for null or missing members and throw TypeError for any other kind.
 * includedResource looks resources up by type and id.
 */
#include "services/apple/json_api_members.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "foundation/json.h"

namespace ferrolin {
namespace {

// Each member of this document is read by every reader: the lenient ones never throw, the strict
// ones throw for a member of the wrong kind.
const Json kDocument = parseJson(R"({"object": {"a": 1}, "text": "  x  ", "number": 2.5, "numeric": "3",
                                     "list": [1], "null": null})");

TEST(JsonApiMembersTest, LenientReadersReadWrongKindsAsEmpty)
{
    struct Case {
        std::string key;
        Json object;
        std::string text;
        std::optional<double> number;
    };
    // Text is trimmed, so "  x  " reads as "x"; a number is not turned into text; and the string
    // "3" reads as the number 3.0.
    const std::vector<Case> cases{
        {"object", Json{{"a", 1}}, "", std::nullopt},  {"text", Json::object(), "x", std::nullopt},
        {"number", Json::object(), "", 2.5},           {"numeric", Json::object(), "3", 3.0},
        {"list", Json::object(), "", std::nullopt},    {"null", Json::object(), "", std::nullopt},
        {"missing", Json::object(), "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(memberObject(kDocument, c.key), c.object);
        EXPECT_EQ(memberText(kDocument, c.key), c.text);
        EXPECT_EQ(memberNumber(kDocument, c.key), c.number);
    }
    // The related id is trimmed; a to-many array has no single id and reads as empty.
    EXPECT_EQ(relatedId(parseJson(R"({"data": {"type": "territories", "id": " FRA "}})")), "FRA");
    EXPECT_EQ(relatedId(parseJson(R"({"data": [{"id": "FRA"}]})")), "");
}

TEST(JsonApiMembersTest, StrictReadersThrowForWrongKinds)
{
    EXPECT_EQ(objectOrEmpty(kDocument, "object"), (Json{{"a", 1}}));
    EXPECT_EQ(objectOrEmpty(kDocument, "null"), Json::object());
    EXPECT_EQ(objectOrEmpty(kDocument, "missing"), Json::object());
    EXPECT_EQ(trimmedText(kDocument, "text"), "x");
    EXPECT_EQ(trimmedText(kDocument, "null"), "");
    EXPECT_EQ(trimmedText(kDocument, "missing"), "");
    try {
        static_cast<void>(objectOrEmpty(kDocument, "list"));
        ADD_FAILURE() << "no TypeError";
    } catch (const TypeError& e) {
        // The message names the member, the kind expected and the kind found.
        EXPECT_STREQ(e.what(), "Expected object for \"list\" but found array");
    }
    try {
        static_cast<void>(trimmedText(kDocument, "number"));
        ADD_FAILURE() << "no TypeError";
    } catch (const TypeError& e) {
        EXPECT_STREQ(e.what(), "Expected string for \"number\" but found number");
    }
}

TEST(JsonApiMembersTest, IncludedResourceFindsByTypeAndId)
{
    // Index keys join the type and the id with a slash.
    const IncludedIndex index{{"territories/FRA", Json{{"id", "FRA"}}}};
    ASSERT_NE(includedResource(index, "territories", "FRA"), nullptr);
    EXPECT_EQ(*includedResource(index, "territories", "FRA"), (Json{{"id", "FRA"}}));
    EXPECT_EQ(includedResource(index, "territories", "DEU"), nullptr);
    // A matching id under another type is not found.
    EXPECT_EQ(includedResource(index, "pricePoints", "FRA"), nullptr);
}

}  // namespace
}  // namespace ferrolin
