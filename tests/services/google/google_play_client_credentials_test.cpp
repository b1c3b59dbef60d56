/*
 * Tests how the Google Play client picks stored credentials and reads the project id from a
 * service-account key file. Each case builds a fresh GoogleClientHarness, whose token store
 * records every key read. Scoped reads try the connection's own key first and then the legacy
 * global key, and a blank connection id goes straight to the legacy key. The project id cases also
 * check the single line, if any, that is logged under the GoogleClient tag.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/google_client_harness.h"
#include "fakes/task_test_support.h"
#include "foundation/log.h"

namespace ferrolin {
namespace {

// Key under which a connection's own copy of a token is stored for the Google platform. It is used
// both to seed the store and to check which keys were read.
std::string ownKey(const std::string& connectionId, const std::string& tokenName)
{
    return SecureTokenStore::connectionTokenKey(connectionId, tokenName, StorePlatform::google);
}

TEST(GooglePlayClientCredentials, ScopedReadsPreferTheConnectionsOwnValue)
{
    struct Case {
        std::string name;
        std::string connectionId;
        std::optional<std::string> ownValue;
        std::optional<std::string> expected;
        std::vector<std::string> keysRead;
    };
    // Every case that has an own value seeds it under conn-1's key. The first case still reads it
    // with the padded id " conn-1 ", so the client trims the id before building the key.
    const std::string own = ownKey("conn-1", "packages");
    // A blank own value (spaces and a tab) counts as none and falls back. A blank or empty
    // connection id never touches the own key, even when a value sits under conn-1, so keysRead
    // lists only the legacy key.
    const std::vector<Case> cases{
        {"own value", " conn-1 ", "com.example.own", "com.example.own", {own}},
        {"blank own value falls back", "conn-1", " \t", "com.example.legacy", {own, "google_packages"}},
        {"no own value falls back", "conn-1", std::nullopt, "com.example.legacy", {own, "google_packages"}},
        {"blank connection id reads only the legacy key",
         "  ",
         "com.example.own",
         "com.example.legacy",
         {"google_packages"}},
        {"empty connection id reads only the legacy key", "", std::nullopt, "com.example.legacy", {"google_packages"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh harness per case keeps each case's key-read log and stored values separate.
        GoogleClientHarness h;
        // The legacy value is always present, so every fallback case expects it as the result.
        h.tokenStore.put("google_packages", "com.example.legacy");
        if (c.ownValue) {
            h.tokenStore.put(own, *c.ownValue);
        }

        EXPECT_EQ(waitFor(h.client.readScopedToken(c.connectionId, "google_packages", "packages")), c.expected);
        // The keys are compared as an ordered list, so the fallback cases also require the own key
        // to be read before the legacy one.
        EXPECT_EQ(h.tokenStore.readKeys(), c.keysRead);
    }
}

TEST(GooglePlayClientCredentials, ABlankConnectionIdUsesTheLegacyKeyFile)
{
    GoogleClientHarness h;
    // Both a legacy key file and one for conn-1 exist. The expected read list shows that the blank
    // id " " resolved to neither connection's file.
    h.tokenStore.put("google_service_account", GoogleClientHarness::keyFileText());
    h.storeConnectionKeyFile("conn-1", "{}");

    EXPECT_TRUE(waitFor(h.client.getPublisherClient(" ")));
    EXPECT_EQ(h.tokenStore.readKeys(), std::vector<std::string>{"google_service_account"});
}

TEST(GooglePlayClientCredentials, ProjectIdOfTheStoredKeyFile)
{
    struct Case {
        std::string name;
        std::optional<std::string> stored;
        std::optional<std::string> expected;
        std::string line;
    };
    // Puts any JSON value, text or not, into project_id of the harness's sample key file and
    // serializes it. This lets type errors be tested as well as text values.
    const auto withProject = [](Json project) {
        Json keyFile = GoogleClientHarness::keyFile();
        keyFile["project_id"] = std::move(project);
        return keyFile.dump();
    };
    // A key file with project_id removed entirely, which must read the same as a blank one.
    Json noProject = GoogleClientHarness::keyFile();
    noProject.erase("project_id");
    const std::vector<Case> cases{
        {"trimmed", withProject(" ferrolin-test \n"), "ferrolin-test", ""},
        {"nothing stored", std::nullopt, std::nullopt, "No service account JSON found in secure storage"},
        {"blank", withProject("  "), std::nullopt, "WARNING: project_id field is empty in service account JSON"},
        {"absent", noProject.dump(), std::nullopt, "WARNING: project_id field is empty in service account JSON"},
        {"not text", withProject(42), std::nullopt,
         "ERROR parsing service account JSON: Expected string for \"project_id\" but found number"},
        {"broken JSON", "{\"project_id\": ", std::nullopt,
         "ERROR parsing service account JSON: FormatException: Service account JSON is not valid: parse error at "
         "line 1, column 16: syntax error while parsing value - unexpected end of input; expected '[', '{', or a "
         "literal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GoogleClientHarness h;
        if (c.stored) {
            h.storeConnectionKeyFile("conn-1", *c.stored);
        }
        // Capture starts after the key file is stored, so only lines logged while reading the
        // project id are compared.
        ScopedLogCapture log;

        // Padded text comes back trimmed. Nothing stored, blank, absent, non-text and unparsable
        // content all yield nullopt and differ only in the logged line.
        EXPECT_EQ(waitFor(h.client.getProjectIdFromServiceAccount("conn-1")), c.expected);

        const std::vector<std::string> lines = log.sink().messages("GoogleClient");
        // An empty expected line means no GoogleClient line may be logged at all, as in the
        // trimmed case.
        EXPECT_EQ(lines, c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line});
    }
}

}  // namespace
}  // namespace ferrolin
