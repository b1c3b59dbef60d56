/*
 * Adds App Store accounts to the connection form: one account from typed key id, issuer id and
 * private key, or many from a JSON import, each key tested before anything is saved. The shared
 * base class supplies busy tracking, token and account saving, and notice building. The code here
 * only orders the three credentials and asks the App Store client to test them.
 */
#include "state/connections/apple_connection_form_controller.h"

#include "foundation/text.h"
#include "logic/connection_bulk_import_service.h"
#include "services/apple/apple_client.h"
#include "services/security/connection_credential_keys.h"
#include "state/app_scope.h"

namespace ferrolin {
namespace {

std::vector<ConnectionFormController::TokenValue> appleTokens(std::string keyId, std::string issuerId,
                                                              std::string privateKey)
{
    // Order matters: testCredentials reads the values back by position 0, 1 and 2, matching
    // kAppleCredentialNames.
    return {{kAppleCredentialNames.at(0), std::move(keyId)},
            {kAppleCredentialNames.at(1), std::move(issuerId)},
            {kAppleCredentialNames.at(2), std::move(privateKey)}};
}

}  // namespace

AppleConnectionFormController::AppleConnectionFormController(AppScope& scope, MessageTranslator translate,
                                                             QObject* parent)
    : ConnectionFormController(scope, StorePlatform::apple, std::move(translate), parent)
{ }

QCoro::Task<std::optional<ConnectionNotice>> AppleConnectionFormController::submit(AppleAccountInput input)
{
    // A submit while any form action runs returns no notice and does nothing.
    if (busy()) {
        co_return std::nullopt;
    }
    const std::string keyId = trim(input.keyId);
    const std::string issuerId = trim(input.issuerId);
    const std::string privateKey = trim(input.privateKey);
    // Values are trimmed first, so an input of only whitespace counts as empty and gets the
    // fill-in warning.
    if (keyId.empty() || issuerId.empty() || privateKey.empty()) {
        co_return ConnectionNotice{.tone = ConnectionNotice::Tone::warning,
                                   .text = {.key = "connections.fill_apple_credentials", .args = {}}};
    }
    const Liveness::Token alive = liveness_.token();
    // The form stays busy until the coroutine ends, on every return below.
    const BusyScope busy(*this);
    const std::vector<TokenValue> tokens = appleTokens(keyId, issuerId, privateKey);
    bool accepted = false;
    try {
        accepted = co_await testCredentials(tokens);
        // Throws when the form was destroyed during the test; the catch hands that to
        // testFailureNotice like any other failure.
        alive.check();
    } catch (...) {
        // The test never reached an answer on the key: the notice says why, in the store's
        // words where the sanitiser knows them.
        co_return testFailureNotice(std::current_exception());
    }
    // A refused key is an answer, not a failure: it gets its own error notice and nothing is
    // saved.
    if (!accepted) {
        co_return ConnectionNotice{.tone = ConnectionNotice::Tone::error,
                                   .text = {.key = "connections.apple_key_refused", .args = {}}};
    }
    try {
        // An empty label falls back to the next default label, counted from the accounts already
        // listed; the store's first listed account becomes primary.
        const std::string label = trim(input.label);
        // Built outside the co_await: GCC 12 miscompiles a braced list inside one.
        NewAccount account{.label = label.empty() ? defaultLabel() : label,
                           .accountIdentifier = keyId,
                           .tokens = tokens,
                           .isPrimary = listedAccounts().empty()};
        (void)co_await saveAccount(std::move(account));
        alive.check();
    } catch (...) {
        co_return failureNotice(std::current_exception());
    }
    co_return ConnectionNotice{.tone = ConnectionNotice::Tone::success,
                               .text = {.key = "apple_connection_saved", .args = {}}};
}

ConnectionFormController::ImportFile AppleConnectionFormController::parseImport(const std::string& text) const
{
    // Parse errors thrown here reach importText, which turns them into warning notices.
    ConnectionBulkParseResult<AppleConnectionImportDraft> parsed = ConnectionBulkImportService().parseAppleJson(text);
    ImportFile file{.rows = {}, .warnings = std::move(parsed.warnings)};
    for (AppleConnectionImportDraft& draft : parsed.drafts) {
        file.rows.push_back({.label = draft.label,
                             .accountIdentifier = draft.apiKeyId,
                             .tokens = appleTokens(draft.apiKeyId, draft.issuerId, draft.privateKey),
                             .isPrimary = draft.isPrimary});
    }
    return file;
}

// Positions 0 to 2 hold key id, issuer id and private key as appleTokens builds them; at() throws
// on a shorter list.
QCoro::Task<bool> AppleConnectionFormController::testCredentials(const std::vector<TokenValue>& tokens)
{
    // The test signs a token with the key and makes one light request, so a key App Store
    // Connect would refuse is never saved as a credential.
    return scope_.appleClientProvider().testConnection(tokens.at(0).value, tokens.at(1).value, tokens.at(2).value);
}

}  // namespace ferrolin
