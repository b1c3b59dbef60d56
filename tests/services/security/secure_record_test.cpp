/*
 * Tests the stored credential record format. A key is derived from a seed text, and sealing with a
 * fixed nonce must give a pinned record. Opening must refuse tampered or malformed records with
 * one of two messages. Stored texts are classed as legacy plain values or possible records. A
 * record is "enc-v1:" followed by base64 of a JSON object with nonce, cipherText and mac members.
 */
#include "services/security/secure_record.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/base64.h"
#include "foundation/errors.h"

namespace ferrolin {
namespace {

// Base64 of the bytes 0 to 31, as a seed text is stored.
const std::string kSeed = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";
// Twelve fixed bytes, so sealing is repeatable and its output can be compared with kPinnedRecord.
const std::string kNonce = "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b";
// Computed apart from this code: SHA-256 of the label, "::" and the seed as key, AES-256-GCM.
const std::string kPinnedRecord = "enc-v1:eyJub25jZSI6IkVCRVNFeFFWRmhjWUdSb2IiLCJjaXBoZXJUZXh0IjoiQUVDY3JYcUwzS0tRIiwib"
                                  "WFjIjoiUktsZ1hrTW5RODhvMmRXQllFV3FJdz09In0=";

TEST(SecureRecord, FixedSeedAndNonceGiveThePinnedRecord)
{
    const std::string key = secureStoreKeyFromSeed(kSeed);
    const std::string record = sealSecureRecord(key, kNonce, "ABC123XYZ");

    EXPECT_EQ(record, kPinnedRecord);
    // Decoding the JSON after the prefix names the member that changed when the pinned comparison
    // fails.
    EXPECT_EQ(base64Decode(record.substr(kSecureRecordPrefix.size())),
              R"({"nonce":"EBESExQVFhcYGRob","cipherText":"AECcrXqL3KKQ","mac":"RKlgXkMnQ88o2dWBYEWqIw=="})");
    // The parsed record opens back to the sealed plain text.
    EXPECT_EQ(openSecureRecord(key, parseSecureRecord(record)), "ABC123XYZ");
}

TEST(SecureRecord, UnreadableOrUnauthenticRecordsThrow)
{
    const std::string key = secureStoreKeyFromSeed(kSeed);
    // Builds a record from raw JSON so each case can break exactly one part.
    const auto recordOf = [](const std::string& json) { return "enc-v1:" + base64Encode(json); };
    struct Case {
        const char* name;
        std::string stored;
        std::string key;
        std::string message;
    };
    const std::string unreadable = "The stored credential record is not readable";
    const std::string unauthentic = "The stored credential record failed authentication";
    // Cases that decode to an object with text members but don't open under the key report failed
    // authentication; a too-short nonce counts as one of these. Cases that don't decode to such an
    // object report not readable.
    const std::vector<Case> cases{
        {"no mac", recordOf(R"({"nonce":"EBESExQVFhcYGRob","cipherText":"AECcrXqL3KKQ"})"), key, unauthentic},
        {"changed cipher text",
         recordOf(R"({"nonce":"EBESExQVFhcYGRob","cipherText":"AECcrXqL3KKR","mac":"RKlgXkMnQ88o2dWBYEWqIw=="})"), key,
         unauthentic},
        {"another seed", kPinnedRecord, secureStoreKeyFromSeed("another seed"), unauthentic},
        {"short nonce", recordOf(R"({"nonce":"EBES","cipherText":"AECcrXqL3KKQ","mac":"RKlgXkMnQ88o2dWBYEWqIw=="})"),
         key, unauthentic},
        {"not base64", "enc-v1:%%%", key, unreadable},
        {"not JSON", recordOf("nonce"), key, unreadable},
        {"not an object", recordOf("[1]"), key, unreadable},
        {"member not text", recordOf(R"({"nonce":12})"), key, unreadable},
    };
    // A case that returns without a FormatError is reported, and any other exception type escapes
    // and fails the test.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            (void)openSecureRecord(c.key, parseSecureRecord(c.stored));
            ADD_FAILURE() << "no error";
        } catch (const FormatError& error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
}

TEST(SecureRecord, OnlyTextsThatCannotBeRecordsAreLegacyPlainValues)
{
    struct Case {
        std::string stored;
        bool legacy;
    };
    // The cases treat any text that starts with "enc-" as a possible record, in any letter case
    // and after leading whitespace, even with an unknown version or nothing after the dash. Other
    // texts, including the empty one, are legacy.
    const std::vector<Case> cases{
        {"abc", true},          {"encoded-key", true},  {"en-c-v1:x", true},    {"", true},
        {kPinnedRecord, false}, {"enc-v2:e30=", false}, {"ENC-V1:e30=", false}, {" enc-v1:e30=", false},
        {"\t\nEnc-x", false},   {"enc-", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(isLegacyPlainValue(c.stored), c.legacy);
    }
}

}  // namespace
}  // namespace ferrolin
