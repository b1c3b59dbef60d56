/*
 * Drives the Apple and Google connection forms against an AppScope whose secure store, error
 * logger and message translator are replaced, then checks three things: the notice each action
 * returns, the secrets left in the store, and the accounts listed. Each account's secrets live
 * under "connection.<platform>.<id>." keys, and a separate set of single-account keys holds a copy
 * of the primary account's secrets; tokensOf and the legacy helpers read the two sets apart. Forms
 * are built lazily from the scope that SetUp creates, and SetUp waits for the connections
 * provider's first load before any test runs. Failures are injected through the store, the
 * database, the file picker, the save dialog and each platform's key test.
 */
#include <gtest/gtest.h>

#include "fakes/in_memory_secure_token_store.h"
#include "fakes/task_test_support.h"
#include "foundation/errors.h"
#include "foundation/json.h"
#include "logic/connection_bulk_import_service.h"
#include "services/http/http_error.h"
#include "state/connections/apple_connection_form_controller.h"
#include "state/connections/google_connection_form_controller.h"
#include "state/connections_controller.h"
#include "state/pricing_scope_fixture.h"
#include "state/state_test_support.h"
#include "support/core_test_support.h"

namespace ferrolin {
namespace {

using Tone = ConnectionNotice::Tone;
using Values = std::map<std::string, std::string>;

// Renders a key with its arguments, so a label made from a default text shows what it was made of.
std::string keyWithArguments(const std::string& key, const std::map<std::string, std::string>& args)
{
    // Each argument is appended as " name=value" in the map's sorted order, so key
    // "connections.default_account_label" with count=1 and platform=apple renders as
    // "connections.default_account_label count=1 platform=apple".
    std::string text = key;
    for (const auto& [name, value] : args) {
        text += " " + name + "=" + value;
    }
    return text;
}

// Expected notices are compared whole, so leaving args empty also asserts that the real notice
// carries no arguments.
ConnectionNotice notice(Tone tone, std::string key, std::map<std::string, std::string> args = {})
{
    return {.tone = tone, .text = {.key = std::move(key), .args = std::move(args)}};
}

AppleAccountInput appleInput(const std::string& suffix)
{
    // The spaces around the key id and the newlines around the key let the tests check trimming:
    // the stored values come back as "KEY1" and "-----PEM 1-----". The empty label asks the form
    // for a default one.
    return {.label = "",
            .keyId = " KEY" + suffix + " ",
            .issuerId = "issuer-" + suffix,
            .privateKey = "\n-----PEM " + suffix + "-----\n"};
}

std::string googleKey(const std::string& email)
{
    // The client_email is what the tests later find as the account identifier and, up to the "@",
    // as the default label.
    return R"({"type":"service_account","client_email":")" + email + R"("})";
}

// One Google import row with the key given as text.
std::string googleRow(const std::string& email, bool primary, const std::string& packages = "[]")
{
    // The key is dumped as a JSON string, so serviceAccountJson holds the key as text rather than
    // as a nested object; packages is pasted in raw and must already be a JSON array literal.
    return R"({"label":")" + email + R"(","serviceAccountJson":)" + Json(googleKey(email)).dump()
        + R"(,"packageNames":)" + packages + R"(,"isPrimary":)" + (primary ? "true" : "false") + "}";
}

class ConnectionForms : public test::PricingScopeTest {
protected:
    void SetUp() override
    {
        // Starts from the base fixture's overrides and replaces only the store, the logger and the
        // translator.
        AppScope::Overrides given = overrides();
        given.secureStore = store;
        given.errorLogger = logger;
        // The accounts' state puts default labels in words with the scope's translator.
        given.messageTranslator = &keyWithArguments;
        scope = std::make_unique<AppScope>(std::move(given));
        // Waiting here means every test begins after the provider's first load has finished.
        waitFor(scope->connectionsProvider().load());
    }

    // The values stored under one account's id, by value name.
    Values tokensOf(const std::string& id, StorePlatform platform) const
    {
        // For an Apple account "abc", the key "connection.apple.abc.key_id" ends up as
        // found["key_id"].
        const std::string prefix
            = std::string("connection.") + (platform == StorePlatform::apple ? "apple." : "google.") + id + ".";
        Values found;
        for (const auto& [key, value] : store->values()) {
            if (key.starts_with(prefix)) {
                found[key.substr(prefix.size())] = value;
            }
        }
        return found;
    }
    Values legacy(std::initializer_list<const char*> keys) const
    {
        // Absent keys are left out, so an empty result means none of the asked keys is stored.
        Values found;
        for (const char* key : keys) {
            if (const auto value = store->values().find(key); value != store->values().end()) {
                found[key] = value->second;
            }
        }
        return found;
    }
    Values appleLegacy() const { return legacy({"apple_key_id", "apple_issuer_id", "apple_private_key"}); }
    Values googleLegacy() const { return legacy({"google_service_account", "google_packages"}); }

    std::optional<ConnectionNotice> importFile(ConnectionFormController& form, const std::string& json)
    {
        // The queued file is what importJson receives from the picker on its next request.
        filePicker->queueFile("accounts.json", json);
        return waitFor(form.importJson());
    }

    // Shared with the scope, so the test reads exactly what the forms wrote.
    std::shared_ptr<InMemorySecureTokenStore> store = std::make_shared<InMemorySecureTokenStore>();
    std::shared_ptr<RecordingErrorLogger> logger = std::make_shared<RecordingErrorLogger>();
    std::unique_ptr<AppScope> scope;
    // Built on first use, after SetUp has made the scope they are given; one instance then serves
    // the whole test, so its busy flag and listed accounts carry over between calls.
    std::unique_ptr<AppleConnectionFormController> apple_;
    std::unique_ptr<GoogleConnectionFormController> google_;

    AppleConnectionFormController& appleForm()
    {
        if (!apple_) {
            apple_ = std::make_unique<AppleConnectionFormController>(*scope, &keyWithArguments);
        }
        return *apple_;
    }
    GoogleConnectionFormController& googleForm()
    {
        if (!google_) {
            google_ = std::make_unique<GoogleConnectionFormController>(*scope, &keyWithArguments);
        }
        return *google_;
    }
};

TEST_F(ConnectionForms, FirstAppleAccountIsPrimaryAndFillsTheSingleAccountKeysTheSecondLeavesThem)
{
    EXPECT_EQ(waitFor(appleForm().submit(appleInput("1"))), notice(Tone::success, "apple_connection_saved"));
    ASSERT_EQ(appleForm().listedAccounts().size(), 1u);
    const AppConnection first = appleForm().listedAccounts().front();
    EXPECT_TRUE(first.isPrimary);
    EXPECT_EQ(first.accountIdentifier, "KEY1");
    // The first Apple account gets its default label from the translator with count=1.
    EXPECT_EQ(first.label, "connections.default_account_label count=1 platform=apple");
    const Values firstValues{{"key_id", "KEY1"}, {"issuer_id", "issuer-1"}, {"private_key", "-----PEM 1-----"}};
    // The values are stored under the account's prefix, trimmed like the identifier.
    EXPECT_EQ(tokensOf(first.id, StorePlatform::apple), firstValues);
    const Values firstLegacy{
        {"apple_key_id", "KEY1"}, {"apple_issuer_id", "issuer-1"}, {"apple_private_key", "-----PEM 1-----"}};
    // As the only account it is primary, so its values are copied into the single-account keys.
    EXPECT_EQ(appleLegacy(), firstLegacy);

    AppleAccountInput second = appleInput("2");
    second.label = "  Studio  ";
    EXPECT_EQ(waitFor(appleForm().submit(second)), notice(Tone::success, "apple_connection_saved"));
    const std::vector<AppConnection> listed = appleForm().listedAccounts();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].id, first.id);
    // A given label is trimmed rather than replaced by a default.
    EXPECT_EQ(listed[1].label, "Studio");
    EXPECT_FALSE(listed[1].isPrimary);
    // The second account is not primary, so the single-account keys still hold the first account's
    // values.
    EXPECT_EQ(appleLegacy(), firstLegacy);
}

TEST_F(ConnectionForms, RemovingAppleAccountsMovesTheSingleAccountKeysToTheNewPrimaryThenEmptiesThem)
{
    (void)waitFor(appleForm().submit(appleInput("1")));
    (void)waitFor(appleForm().submit(appleInput("2")));
    const std::vector<AppConnection> listed = appleForm().listedAccounts();

    EXPECT_EQ(waitFor(appleForm().remove(listed[0])), notice(Tone::success, "apple_connection_removed"));
    // Removal deletes every value under the removed account's prefix.
    EXPECT_TRUE(tokensOf(listed[0].id, StorePlatform::apple).empty());
    ASSERT_EQ(appleForm().listedAccounts().size(), 1u);
    // The remaining account takes over as primary, and its values replace the single-account copy.
    EXPECT_TRUE(appleForm().listedAccounts().front().isPrimary);
    const Values secondLegacy{
        {"apple_key_id", "KEY2"}, {"apple_issuer_id", "issuer-2"}, {"apple_private_key", "-----PEM 2-----"}};
    EXPECT_EQ(appleLegacy(), secondLegacy);

    EXPECT_EQ(waitFor(appleForm().remove(appleForm().listedAccounts().front())),
              notice(Tone::success, "apple_connection_removed"));
    EXPECT_TRUE(appleForm().listedAccounts().empty());
    EXPECT_TRUE(appleLegacy().empty());
    // With no accounts left, neither per-account nor single-account keys remain.
    EXPECT_TRUE(store->values().empty());
}

TEST_F(ConnectionForms, SetPrimaryMirrorsTheChosenAccount)
{
    (void)waitFor(appleForm().submit(appleInput("1")));
    (void)waitFor(appleForm().submit(appleInput("2")));
    const AppConnection second = appleForm().listedAccounts()[1];

    // A successful change of primary returns no notice.
    EXPECT_EQ(waitFor(appleForm().setPrimary(second)), std::nullopt);
    // The new primary is listed first.
    EXPECT_EQ(appleForm().listedAccounts().front().id, second.id);
    EXPECT_EQ(appleLegacy().at("apple_key_id"), "KEY2");
    EXPECT_FALSE(appleForm().busy());
}

TEST_F(ConnectionForms, AppleInputsThatAreMissingOrRefusedWriteNothing)
{
    AppleAccountInput blank = appleInput("1");
    blank.issuerId = "   ";
    // A whitespace-only issuer counts as missing, so the form warns without testing the key.
    EXPECT_EQ(waitFor(appleForm().submit(blank)), notice(Tone::warning, "connections.fill_apple_credentials"));
    EXPECT_TRUE(apple->testedKeyIds.empty());

    // The refused key is the trimmed PEM text, so the refusal also shows that the form tests the
    // key after trimming it.
    apple->refusedKeys.insert("-----PEM 1-----");
    EXPECT_EQ(waitFor(appleForm().submit(appleInput("1"))), notice(Tone::error, "connections.apple_key_refused"));
    EXPECT_TRUE(store->values().empty());
    EXPECT_TRUE(appleForm().listedAccounts().empty());
    EXPECT_FALSE(appleForm().busy());
}

// A test that got no answer on the key says "Connection failed" with the cause, never the bare
// words: the store out of reach is not a refused key, and a refused key is not the network.
TEST_F(ConnectionForms, AnAppleTestWithoutAnAnswerSaysWhyAndWritesNothing)
{
    struct Case {
        const char* name;
        std::exception_ptr failure;
        const char* code;
    };
    // Each kind of failure maps to its own code: a refused connection to network_unavailable, a
    // timeout to timeout, and an exception with an HTTP 429 message to rate_limited.
    const std::vector<Case> cases{
        {"unreachable",
         std::make_exception_ptr(
             HttpError::connectionFailed("https://api.appstoreconnect.apple.com/v1/apps", "refused")),
         "network_unavailable"},
        {"too slow",
         std::make_exception_ptr(
             HttpError::timedOut("https://api.appstoreconnect.apple.com/v1/apps", std::chrono::milliseconds(30000))),
         "timeout"},
        {"rate limited", std::make_exception_ptr(Exception("HTTP 429: rate limit exceeded")), "rate_limited"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaced for each case, so only the current failure is active.
        apple->testFailure = c.failure;
        EXPECT_EQ(waitFor(appleForm().submit(appleInput("1"))),
                  notice(Tone::error, "connections.test_failed", {{"error", c.code}}));
        EXPECT_TRUE(store->values().empty());
        EXPECT_TRUE(appleForm().listedAccounts().empty());
        EXPECT_FALSE(appleForm().busy());
    }
}

TEST_F(ConnectionForms, AStoreFailingDuringASaveLeavesNoSecretBehind)
{
    // The store is set to fail one save with "keychain locked".
    store->failSaves(std::make_exception_ptr(Exception("keychain locked")), 1);

    const std::optional<ConnectionNotice> outcome = waitFor(appleForm().submit(appleInput("1")));

    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->tone, Tone::error);
    EXPECT_EQ(outcome->text.key, "connections.action_failed");
    // Only the presence of the error argument is checked, not its text.
    EXPECT_TRUE(outcome->text.args.contains("error"));
    EXPECT_FALSE(appleForm().busy());
    // Nothing written before the failed save is left in the store.
    EXPECT_TRUE(store->values().empty());
    EXPECT_TRUE(appleForm().listedAccounts().empty());
}

TEST_F(ConnectionForms, ADatabaseFailingDuringASaveDeletesTheNewAccountsSecrets)
{
    // The connection's database row fails to be written; the store must still end up empty, so
    // secrets saved before the row are deleted again.
    database->failConnectionRowWrite(1);

    const std::optional<ConnectionNotice> outcome = waitFor(appleForm().submit(appleInput("1")));

    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->text.key, "connections.action_failed");
    EXPECT_TRUE(store->values().empty());
    EXPECT_FALSE(appleForm().busy());
}

TEST_F(ConnectionForms, AGoogleImportWithARefusedRowWritesNothing)
{
    // The refusal matches the exact key text, which is what the second row's serviceAccountJson
    // decodes to.
    google->refusedKeys.insert(googleKey("two@p.iam"));
    const std::string file = "[" + googleRow("one@p.iam", false) + "," + googleRow("two@p.iam", false) + ","
        + googleRow("three@p.iam", false) + "]";

    // Rows are counted from 1, so the second of three rows is reported as row "2".
    EXPECT_EQ(importFile(googleForm(), file), notice(Tone::warning, "connections.import_row_failed", {{"row", "2"}}));
    // The first row passed its test yet is not saved: one refused row stops the whole import.
    EXPECT_TRUE(store->values().empty());
    EXPECT_TRUE(googleForm().listedAccounts().empty());
    EXPECT_FALSE(googleForm().busy());
}

TEST_F(ConnectionForms, AnImportKeepsTheFirstMarkedPrimaryAndPassesOnTheParsersWarning)
{
    const std::string file = "[" + googleRow("one@p.iam", false) + "," + googleRow("two@p.iam", true, R"(["a.b"])")
        + "," + googleRow("three@p.iam", true) + "]";

    const std::optional<ConnectionNotice> outcome = importFile(googleForm(), file);

    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->tone, Tone::success);
    EXPECT_EQ(outcome->text.key, "connections.imported_count");
    // All three rows are saved even though the primary marking conflicted.
    EXPECT_EQ(outcome->text.args.at("count"), "3");
    // The warning reaches the notice as the text of its key (the form here translates to the key itself).
    EXPECT_EQ(outcome->text.args.at("warning"), "connections.import_several_primaries");
    const std::vector<AppConnection> listed = googleForm().listedAccounts();
    ASSERT_EQ(listed.size(), 3u);
    // The primary leads the list.
    EXPECT_EQ(listed[0].accountIdentifier, "two@p.iam");
    EXPECT_TRUE(listed[0].isPrimary);
    // Later rows are newer, so the last row leads the others.
    EXPECT_EQ(listed[1].accountIdentifier, "three@p.iam");
    // The primary's key and its single package fill the single-account Google keys.
    const Values mirrored{{"google_service_account", googleKey("two@p.iam")}, {"google_packages", "a.b"}};
    EXPECT_EQ(googleLegacy(), mirrored);
}

TEST_F(ConnectionForms, AnImportWithoutAMarkedRowMirrorsTheRowTheStoreMadePrimary)
{
    const std::string file
        = "[" + googleRow("one@p.iam", false, R"(["x.y"])") + "," + googleRow("two@p.iam", false) + "]";

    // Neither row is marked primary, so the import relies on the store's own choice.
    ASSERT_EQ(importFile(googleForm(), file)->tone, Tone::success);

    const std::vector<AppConnection> listed = googleForm().listedAccounts();
    ASSERT_EQ(listed.size(), 2u);
    // The store made the first row primary, so its key and its package "x.y" are the ones copied.
    EXPECT_EQ(listed[0].accountIdentifier, "one@p.iam");
    EXPECT_TRUE(listed[0].isPrimary);
    const Values mirrored{{"google_service_account", googleKey("one@p.iam")}, {"google_packages", "x.y"}};
    EXPECT_EQ(googleLegacy(), mirrored);
}

TEST_F(ConnectionForms, ImportFilesThatCannotBeReadAreRefusedByName)
{
    // A file one byte over the import service's limit is refused by size, and the notice names the
    // file.
    filePicker->queueFile("big.json", std::string(ConnectionBulkImportService::kMaxFileBytes + 1, ' '));
    EXPECT_EQ(waitFor(appleForm().importJson()),
              notice(Tone::warning, "connections.file_too_large", {{"file", "big.json"}}));

    // Byte 0xE9 standing alone is not valid UTF-8, so the file is refused as not being text.
    filePicker->queueFile("latin1.json", "[{\"label\":\"Caf\xE9\"}]");
    EXPECT_EQ(waitFor(appleForm().importJson()),
              notice(Tone::warning, "connections.file_not_text", {{"file", "latin1.json"}}));

    // Readable text that is not JSON gets its own notice; only the notice's key is checked.
    const std::optional<ConnectionNotice> notJson = importFile(appleForm(), "{not json");
    ASSERT_TRUE(notJson);
    EXPECT_EQ(notJson->text.key, "connections.import_invalid_file");

    // A label longer than the form takes names its row, and nothing of the file is saved.
    const std::string longLabel
        = R"([{"keyId": "K1", "issuerId": "I", "privateKey": "P", "label": ")" + std::string(5'000'000, 'x') + R"("}])";
    EXPECT_EQ(importFile(appleForm(), longLabel),
              notice(Tone::warning, "connections.import_label_too_long", {{"row", "1"}}));

    // A cancelled pick gives no notice at all.
    filePicker->queueCancel();
    EXPECT_EQ(waitFor(appleForm().importJson()), std::nullopt);
    // None of the refused files saved anything.
    EXPECT_TRUE(store->values().empty());
    EXPECT_FALSE(appleForm().busy());
}

TEST_F(ConnectionForms, TemplatesAreOfferedUnderTheStoresFileName)
{
    // The path in the notice is the one the save dialog reports as chosen.
    EXPECT_EQ(waitFor(googleForm().downloadTemplate()),
              notice(Tone::success, "connections.template_saved_to", {{"path", "/tmp/saved-file"}}));
    ASSERT_EQ(saveFileDialog->requests.size(), 1u);
    EXPECT_EQ(saveFileDialog->requests[0].suggestedName, "google_connections_template.json");
    EXPECT_EQ(saveFileDialog->requests[0].extension, "json");
    // The Google template's bytes mention the serviceAccountJson field that the import reads.
    EXPECT_NE(saveFileDialog->requests[0].bytes.find("serviceAccountJson"), std::string::npos);

    // With no path chosen, the form returns no notice.
    saveFileDialog->chosenPath.reset();
    EXPECT_EQ(waitFor(appleForm().downloadTemplate()), std::nullopt);

    // A failure reported by the dialog gives the save-failed notice.
    saveFileDialog->failure = "disk full";
    const std::optional<ConnectionNotice> failed = waitFor(appleForm().downloadTemplate());
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->text.key, "connections.template_save_failed");
}

TEST_F(ConnectionForms, GoogleAccountsAreNamedAfterTheKeysEmailAndReportedBeforeTheNotice)
{
    const std::optional<ConnectionNotice> saved
        = waitFor(googleForm().submit({.label = "", .serviceAccountJson = googleKey("bot@p.iam"), .packages = {}}));

    EXPECT_EQ(saved, notice(Tone::success, "google_connection_saved"));
    const AppConnection account = googleForm().listedAccounts().front();
    EXPECT_EQ(account.label, "bot");
    EXPECT_EQ(account.accountIdentifier, "bot@p.iam");
    // An empty package list is stored as an empty string, both per account and in the
    // single-account key.
    EXPECT_EQ(tokensOf(account.id, StorePlatform::google).at("packages"), "");
    EXPECT_EQ(googleLegacy().at("google_packages"), "");
    // Exactly one info entry is logged for the new connection.
    ASSERT_EQ(logger->infos().size(), 1u);
    EXPECT_EQ(logger->infos()[0].message, "New Google marketplace connection established");
    // A user id is present in the preferences after the first save.
    EXPECT_EQ(preferenceStore.getString("user_id").has_value(), true);

    google->refusedKeys.insert(googleKey("bad@p.iam"));
    EXPECT_EQ(
        waitFor(googleForm().submit({.label = "x", .serviceAccountJson = googleKey("bad@p.iam"), .packages = {}})),
        notice(Tone::error, "connection_failed_check_json"));
    // The refusal is logged as one error, and the account saved earlier stays listed.
    ASSERT_EQ(logger->errors().size(), 1u);
    EXPECT_EQ(logger->errors()[0].error, "Google connection failed");
    EXPECT_EQ(googleForm().listedAccounts().size(), 1u);
}

// Google out of reach is not a refused key file: the notice says why, and nothing is saved.
TEST_F(ConnectionForms, AGoogleTestWithoutAnAnswerSaysWhyAndWritesNothing)
{
    // A refused connection to the token endpoint must map to network_unavailable rather than to a
    // refused key.
    google->testFailure
        = std::make_exception_ptr(HttpError::connectionFailed("https://oauth2.googleapis.com/token", "refused"));

    EXPECT_EQ(
        waitFor(googleForm().submit({.label = "x", .serviceAccountJson = googleKey("bot@p.iam"), .packages = {}})),
        notice(Tone::error, "connections.test_failed", {{"error", "network_unavailable"}}));
    EXPECT_TRUE(googleForm().listedAccounts().empty());
    EXPECT_TRUE(store->values().empty());
    EXPECT_FALSE(googleForm().busy());
}

TEST_F(ConnectionForms, TheGoogleFormTakesOneValidPackageNamePerAdd)
{
    struct Case {
        const char* input;
        std::vector<std::string> packages;
        std::string left;
        bool refused;
    };
    // Against an existing "a.b", a trimmed valid name is appended and the input cleared. "app" and
    // "a.b c.d" are refused with a notice and left in the input. "A.B" and a blank input change
    // nothing and give no notice.
    for (const Case& c : {Case{" com.x.app ", {"a.b", "com.x.app"}, "", false}, Case{"app", {"a.b"}, "app", true},
                          Case{"a.b c.d", {"a.b"}, "a.b c.d", true}, Case{"A.B", {"a.b"}, "A.B", false},
                          Case{"  ", {"a.b"}, "  ", false}}) {
        SCOPED_TRACE(c.input);
        const PackageDraft draft = addDraftPackage({"a.b"}, c.input);
        EXPECT_EQ(draft.packages, c.packages);
        EXPECT_EQ(draft.input, c.left);
        EXPECT_EQ(draft.notice.has_value(), c.refused);
        if (draft.notice) {
            EXPECT_EQ(draft.notice->text.key, "connections.invalid_package_name");
        }
    }
}

}  // namespace
}  // namespace ferrolin
