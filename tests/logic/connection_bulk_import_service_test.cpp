/*
 * Tests the JSON bulk import of store connections. It checks how rows are read into Apple and
 * Google drafts through field aliases, when a warning is raised, and when the whole file is
 * refused with a FormatException. The error text must never quote the file's contents. Size is
 * checked before parsing, and each generated template must equal its fixture file and parse back
 * to one draft.
 */
#include "logic/connection_bulk_import_service.h"

#include <cstdint>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "../support/core_test_support.h"
#include "foundation/text.h"
#include "logic/connections/default_account_label.h"

namespace ferrolin {
namespace {

using Apple = AppleConnectionImportDraft;
using Google = GoogleConnectionImportDraft;

// One const service is shared by all the tests, which also requires the parse and template methods
// to be const.
const ConnectionBulkImportService service;

// The file is read in binary mode, so the template comparison is byte for byte, line endings
// included.
std::string fixture(const std::string& name)
{
    std::ifstream file(FERROLIN_FIXTURES_DIR "/connection_import/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(ConnectionBulkImportService, ReadsAppleRowsByAnyKeyAlias)
{
    // Row 1 has no label and gets the default label for row 1. In row 2 the blank label falls back
    // to the numeric name, which becomes "7", and the key id is trimmed. In row 3 the null
    // accountLabel gives way to account_label, apiKeyId wins over key_id, and the earlier false
    // isPrimary keeps the row from being primary despite is_primary true.
    const auto result = service.parseAppleJson(R"([
        {"keyId": "K1", "issuer_id": "I1", "private_key": "P1"},
        {"name": 7, "api_key_id": " K2 ", "issuerId": "I2", "privateKey": "P2", "label": "  ",
         "isPrimary": "yes", "is_primary": " TRUE "},
        {"accountLabel": null, "account_label": "Ops", "apiKeyId": "K3", "key_id": "ignored", "issuerId": "I3",
         "privateKey": "P3", "isPrimary": false, "is_primary": true}
    ])");
    EXPECT_EQ(result.drafts,
              (std::vector<Apple>{
                  {.label = storedDefaultAccountLabel(1), .apiKeyId = "K1", .issuerId = "I1", .privateKey = "P1"},
                  {.label = "7", .apiKeyId = "K2", .issuerId = "I2", .privateKey = "P2", .isPrimary = true},
                  {.label = "Ops", .apiKeyId = "K3", .issuerId = "I3", .privateKey = "P3"},
              }));
    EXPECT_TRUE(result.warnings.empty());
}

TEST(ConnectionBulkImportService, ReadsGoogleKeyFilesAndPackageNames)
{
    // The platform is trimmed and matched without case. A key given as an object is re-serialized
    // with two-space indent, and a key string is trimmed. A comma list is split with empty names
    // dropped. An empty packageNames array takes precedence over packages, so row 2 has no
    // packages. Numbers in the list become text, so 3 gives "3".
    const auto result = service.parseGoogleJson(R"({"platform": " GOOGLE ", "connections": [
        {"serviceAccountJson": {"type": "service_account", "client_id": 1}, "packages": "a, b,,c"},
        {"label": " ", "json_key": " {\"type\": \"x\"} ", "packageNames": [], "packages": "x"},
        {"jsonKey": "k", "package_names": [" p ", "", 3]},
        {"jsonKey": "k", "packageNames": "  "}
    ]})");
    // Rows without a name get the default name, as data, read in the language of the day.
    EXPECT_EQ(result.drafts,
              (std::vector<Google>{
                  {.label = storedDefaultAccountLabel(1),
                   .serviceAccountJson = "{\n  \"type\": \"service_account\",\n  \"client_id\": 1\n}",
                   .packageNames = {"a", "b", "c"}},
                  {.label = storedDefaultAccountLabel(2), .serviceAccountJson = R"({"type": "x"})"},
                  {.label = storedDefaultAccountLabel(3), .serviceAccountJson = "k", .packageNames = {"p", "3"}},
                  {.label = storedDefaultAccountLabel(4), .serviceAccountJson = "k"},
              }));
}

TEST(ConnectionBulkImportService, WarnsOnceAboutSeveralPrimaries)
{
    const auto result = service.parseAppleJson(R"([
        {"keyId": "K", "issuerId": "I", "privateKey": "P", "isPrimary": true},
        {"keyId": "K", "issuerId": "I", "privateKey": "P", "is_primary": "true"},
        {"keyId": "K", "issuerId": "I", "privateKey": "P", "isPrimary": true}
    ])");
    // Three primary rows give a single warning, and every row is still kept as a draft.
    EXPECT_EQ(result.warnings, std::vector<std::string>{"connections.import_several_primaries"});
    EXPECT_EQ(result.drafts.size(), 3u);
}

TEST(ConnectionBulkImportService, RefusesTheWholeFile)
{
    // Any bad row refuses the whole file, and rows are counted from 1. A value that is blank after
    // trimming, or null, counts as missing. A label of 101 characters is too long. The
    // nine-million-character label is still under the size limit, so it is refused for its length.
    const struct {
        bool apple;
        std::string text;
        std::string error;
    } cases[] = {
        {true, R"([{"keyId": "K", "issuerId": "I", "privateKey": "P"}, {"keyId": "K", "privateKey": "P"}])",
         R"(FormatException: Connection row 2 is missing "issuerId".)"},
        {true, R"([{"keyId": " ", "privateKey": "P"}])", R"(FormatException: Connection row 1 is missing "apiKeyId".)"},
        {true, R"([{"keyId": "K", "issuerId": "I", "privateKey": null}])",
         R"(FormatException: Connection row 1 is missing "privateKey".)"},
        {false, R"([{"serviceAccountJson": ""}])",
         R"(FormatException: Connection row 1 is missing "serviceAccountJson".)"},
        {false, R"({"platform": "apple", "connections": [{"jsonKey": "k"}]})",
         R"(FormatException: Template platform "apple" does not match google.)"},
        {true, R"({"platform": "google", "connections": []})",
         R"(FormatException: Template platform "google" does not match apple.)"},
        {false, R"({"connections": {"jsonKey": "k"}})",
         R"(FormatException: Invalid JSON format. Expected a "connections" array.)"},
        {false, R"({"platform": ""})", R"(FormatException: Invalid JSON format. Expected a "connections" array.)"},
        {false, R"("rows")", "FormatException: Invalid JSON format. Expected an object or an array."},
        {false, "[]", "FormatException: No connection entries found in the JSON file."},
        {true, R"({"connections": []})", "FormatException: No connection entries found in the JSON file."},
        {false, R"([{"jsonKey": "k"}, "k"])", "FormatException: Connection row 2 must be a JSON object."},
        {true,
         R"([{"keyId": "K", "issuerId": "I", "privateKey": "P"}, {"label": ")" + std::string(101, 'x')
             + R"(", "keyId": "K", "issuerId": "I", "privateKey": "P"}])",
         "FormatException: Connection row 2 has a label longer than 100 characters."},
        {false, R"([{"name": ")" + std::string(9'000'000, 'L') + R"(", "jsonKey": "k"}])",
         "FormatException: Connection row 1 has a label longer than 100 characters."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(test::thrownText([&] {
                      if (c.apple) {
                          (void)service.parseAppleJson(c.text);
                      } else {
                          (void)service.parseGoogleJson(c.text);
                      }
                  }),
                  c.error);
    }
}

// The decoder's own message quotes the text around the fault; here that would be the key.
TEST(ConnectionBulkImportService, InvalidJsonReportsAPositionAndNoneOfTheKey)
{
    const std::string text = "[{\"keyId\": \"K\", \"issuerId\": \"I\", \"privateKey\": -----BEGIN PRIVATE "
                             "KEY-----\nMIGTAgEAMBMGByqGSM49AgEG\n"
                             "-----END PRIVATE KEY-----}]";
    for (const bool apple : {true, false}) {
        SCOPED_TRACE(apple);
        const std::string error = test::thrownText([&] {
            if (apple) {
                (void)service.parseAppleJson(text);
            } else {
                (void)service.parseGoogleJson(text);
            }
        });
        EXPECT_EQ(error, "FormatException: Invalid JSON format at line 1, column 49.");
        // None of the key-like text may appear in the message, whichever platform parses it.
        for (const char* part : {"BEGIN", "MIGT", "PRIVATE", "---"}) {
            EXPECT_EQ(error.find(part), std::string::npos) << part;
        }
    }
}

TEST(ConnectionBulkImportService, InvalidJsonPositionCountsLines)
{
    EXPECT_EQ(test::thrownText([] { (void)service.parseGoogleJson("[\n  {\"jsonKey\": x}\n]"); }),
              "FormatException: Invalid JSON format at line 2, column 15.");
}

TEST(ConnectionBulkImportServiceFault, FilesOverTenMegabytesAreRefusedBeforeTheyAreRead)
{
    // The limit is 10 MiB, 10485760 bytes. Exactly that size passes, and one byte more is refused.
    constexpr std::uint64_t kMaxBytes = ConnectionBulkImportService::kMaxFileBytes;
    const std::string tooLarge = "FormatException: Import file is larger than 10 MB.";
    const std::string rows = R"([{"keyId": "K", "issuerId": "I", "privateKey": "P"}])";
    // Valid JSON, only too long: the size alone refuses it.
    const std::string overLimit = rows + std::string(kMaxBytes + 1 - rows.size(), ' ');
    EXPECT_EQ(kMaxBytes, 10U * 1024 * 1024);
    // thrownText gives an empty string when the call throws nothing.
    EXPECT_EQ(test::thrownText([] { service.checkFileSize(kMaxBytes); }), "");
    EXPECT_EQ(test::thrownText([] { service.checkFileSize(kMaxBytes + 1); }), tooLarge);
    EXPECT_EQ(test::thrownText([&] { (void)service.parseAppleJson(overLimit); }), tooLarge);
    EXPECT_EQ(test::thrownText([&] { (void)service.parseGoogleJson(overLimit); }), tooLarge);
}

TEST(ConnectionBulkImportService, TemplatesMatchTheirFilesAndReadBack)
{
    // Each template must equal its fixture file and must also parse into exactly one draft. The
    // Apple draft is primary, and the Google draft lists one package and keeps an indented key.
    EXPECT_EQ(service.buildTemplate(StorePlatform::apple), fixture("apple_template.json"));
    EXPECT_EQ(service.buildTemplate(StorePlatform::google), fixture("google_template.json"));

    const auto apple = service.parseAppleJson(service.buildTemplate(StorePlatform::apple));
    ASSERT_EQ(apple.drafts.size(), 1u);
    EXPECT_EQ(apple.drafts[0].label, "Apple Account 1");
    EXPECT_TRUE(apple.drafts[0].isPrimary);
    const auto google = service.parseGoogleJson(service.buildTemplate(StorePlatform::google));
    ASSERT_EQ(google.drafts.size(), 1u);
    EXPECT_EQ(google.drafts[0].packageNames, std::vector<std::string>{"com.example.app"});
    EXPECT_TRUE(startsWith(google.drafts[0].serviceAccountJson, "{\n  \"type\": \"service_account\",\n"));
}

}  // namespace
}  // namespace ferrolin
