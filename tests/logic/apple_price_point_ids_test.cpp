/*
 * Checks the codec for store price point ids. Each id is a compact JSON object encoded as base64,
 * with fields s, t and p for in-app purchases and c and p for subscription prices. Encoders write
 * standard base64, strip every "=" and upper-case the territory. Decoders accept either alphabet,
 * with or without padding, and return nullopt for anything they cannot read. idOf builds expected
 * ids by encoding hand-written JSON, so each test states its input as readable text.
 */
#include "logic/apple_price_point_ids.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/base64.h"

namespace ferrolin {
namespace {

std::string idOf(const std::string& json, Base64Alphabet alphabet = Base64Alphabet::standard, bool padding = true)
{
    return base64Encode(json, alphabet, padding);
}

TEST(ApplePricePointIds, EncodesStandardBase64WithoutPaddingAndDecodesBack)
{
    // The lower-case "usa" comes back as "USA" in the JSON, and the fields are written in the
    // order s, t, p.
    const std::string id = encodeSubscriptionPricePointId("usa", "10042", "123");
    EXPECT_EQ(id, "eyJzIjoiMTIzIiwidCI6IlVTQSIsInAiOiIxMDA0MiJ9");
    EXPECT_EQ(idOf(R"({"s":"123","t":"USA","p":"10042"})"), id);
    // A text whose base64 needs padding loses every "=".
    EXPECT_EQ(idOf(R"({"s":"12","t":"USA","p":"10042"})"), encodeSubscriptionPricePointId("USA", "10042", "12") + "=");
    EXPECT_EQ(decodeIapPricePointIdentifier(id),
              (DecodedIapPricePointId{.resourceId = "123", .territoryCode = "USA", .tier = "10042"}));
    EXPECT_EQ(decodePriceTierFromId(id), "10042");
    // Tier "10042" has ordinal 41, which is 10042 − 10001, in line with the OrdinalRule table.
    EXPECT_EQ(pricePointOrdinalFromId(id), 41);
    EXPECT_EQ(encodeIapPricePointId("usa", "10042", "123"), id);
}

TEST(ApplePricePointIds, TextsThatJsonEscapesAreEncodedAsJsonWritesThem)
{
    std::string expected = idOf(R"({"s":"a\"b\\c\u0001é","t":"USA","p":"10042"})");
    std::erase(expected, '=');
    const std::string id = encodeIapPricePointId("usa", "10042", "a\"b\\c\x01é");
    EXPECT_EQ(id, expected);
    EXPECT_EQ(decodeIapPricePointIdentifier(id)->resourceId, "a\"b\\c\x01é");
}

TEST(ApplePricePointIds, UrlSafeAlphabetDecodesLikeTheStandardOne)
{
    const std::string json = R"({"s":"???","t":"gbr","p":"10010"})";
    const std::string standard = idOf(json);
    const std::string urlSafe = idOf(json, Base64Alphabet::urlSafe, false);
    // These asserts make sure the encoded text really differs between the two alphabets, so the
    // loop exercises the url-safe characters and not only the shared ones.
    ASSERT_NE(standard.find('/'), std::string::npos);
    ASSERT_NE(urlSafe.find('_'), std::string::npos);
    for (const std::string& id : {standard, urlSafe, idOf(json, Base64Alphabet::urlSafe, true)}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(decodeIapPricePointIdentifier(id),
                  (DecodedIapPricePointId{.resourceId = "???", .territoryCode = "GBR", .tier = "10010"}));
        EXPECT_EQ(pricePointOrdinalFromId(id), 9);
    }
}

TEST(ApplePricePointIds, NumericTierHasAnOrdinalButNoTierText)
{
    // A numeric p still gives an ordinal, but not the tier text. The whole IAP decode fails,
    // because all three of its fields must be strings.
    const std::string id = idOf(R"({"s":"123","t":"USA","p":10042})");
    EXPECT_EQ(decodePriceTierFromId(id), std::nullopt);
    EXPECT_EQ(pricePointOrdinalFromId(id), 41);
    EXPECT_EQ(decodeIapPricePointIdentifier(id), std::nullopt);
}

TEST(ApplePricePointIds, OrdinalRule)
{
    struct Case {
        std::string p;
        std::optional<std::int64_t> ordinal;
    };
    // Values above 10000 have 10001 subtracted and other values are kept: "10002" gives 1, 5 gives
    // 5 and 10000 gives 10000. A number is truncated first, so 10002.9 gives 1. A string is
    // trimmed but must hold an integer, so "10002.5" gives none. Booleans and null give none.
    const std::vector<Case> cases{
        {R"("10001")", 0},
        {R"("10002")", 1},
        {"10000", 10000},
        {"5", 5},
        {"10002.9", 1},
        {R"(" 10003 ")", 2},
        {R"("10002.5")", std::nullopt},
        {"true", std::nullopt},
        {"null", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p);
        EXPECT_EQ(pricePointOrdinalFromId(idOf(R"({"p":)" + c.p + "}")), c.ordinal);
    }
}

TEST(ApplePricePointIds, DecodersAnswerNoneForUnreadableIds)
{
    // Covers an empty id, text outside base64, JSON that is an array, JSON that is cut short, a
    // bare JSON string, and bytes before "{}" that aren't JSON.
    const std::vector<std::string> ids{
        "", "not base64!", idOf("[1,2]"), idOf("{\"p\":"), idOf("\"text\""), idOf("\xff\xfe{}")};
    for (const std::string& id : ids) {
        SCOPED_TRACE(id);
        EXPECT_EQ(pricePointOrdinalFromId(id), std::nullopt);
        EXPECT_EQ(decodeSubscriptionPriceId(id), std::nullopt);
        EXPECT_EQ(decodePriceTierFromId(id), std::nullopt);
        EXPECT_EQ(decodeIapPricePointIdentifier(id), std::nullopt);
    }
}

TEST(ApplePricePointIds, SubscriptionPriceIds)
{
    struct Case {
        std::string json;
        std::optional<DecodedSubscriptionPrice> decoded;
    };
    // c is upper-cased and must be a non-empty string. p may be a numeric string or a number;
    // negative values are kept and fractions are truncated, so 7.8 gives 7.
    const std::vector<Case> cases{
        {R"({"c":"gb","p":"3"})", DecodedSubscriptionPrice{.territoryCode = "GB", .pointIndex = 3}},
        {R"({"c":"US","p":-2})", DecodedSubscriptionPrice{.territoryCode = "US", .pointIndex = -2}},
        {R"({"c":"US","p":7.8})", DecodedSubscriptionPrice{.territoryCode = "US", .pointIndex = 7}},
        {R"({"c":"","p":1})", std::nullopt},
        {R"({"p":1})", std::nullopt},
        {R"({"c":"US","p":"x"})", std::nullopt},
        {R"({"c":1,"p":1})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(decodeSubscriptionPriceId(idOf(c.json, Base64Alphabet::urlSafe, false)), c.decoded);
    }
}

TEST(ApplePricePointIds, IapIdsNeedThreeNonBlankTexts)
{
    struct Case {
        std::string json;
        std::optional<DecodedIapPricePointId> decoded;
    };
    const std::vector<Case> cases{
        {R"({"s":" 9 ","t":" fra ","p":" 10005 "})",
         DecodedIapPricePointId{.resourceId = "9", .territoryCode = "FRA", .tier = "10005"}},
        {R"({"s":"9","t":"FRA","p":" "})", std::nullopt},
        {R"({"s":"9","t":"FRA"})", std::nullopt},
        {R"({"s":9,"t":"FRA","p":"10005"})", std::nullopt},
        // Other forms than the compact one read alike.
        {R"({ "p": "10005", "t": "FRA", "s": "9" })",
         DecodedIapPricePointId{.resourceId = "9", .territoryCode = "FRA", .tier = "10005"}},
        {R"({"s":"9","t":"F\u0052A","p":"10005","x":1})",
         DecodedIapPricePointId{.resourceId = "9", .territoryCode = "FRA", .tier = "10005"}},
        {R"({"s":"9","t":"FRA","p":"10005"}x)", std::nullopt},
        {R"({"s":"9","t":"FRA","p":"10005)", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(decodeIapPricePointIdentifier(idOf(c.json)), c.decoded);
    }
}

TEST(ApplePricePointIds, PadsToAMultipleOfFour)
{
    // Pads with "=" up to the next multiple of four, and leaves an empty or already aligned text
    // unchanged.
    EXPECT_EQ(b64urlPad(""), "");
    EXPECT_EQ(b64urlPad("ab"), "ab==");
    EXPECT_EQ(b64urlPad("abc"), "abc=");
    EXPECT_EQ(b64urlPad("abcd"), "abcd");
}

}  // namespace
}  // namespace ferrolin
