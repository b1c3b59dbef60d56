/*
 * Implements the Google Play form: a helper that adds one typed package name to a draft list, and
 * a submit path that trims the service-account JSON, tests it with the Google client, saves the
 * account through the shared base and reports the outcome to the error logger. The credentials
 * always travel as two token values, the JSON first and the package names joined by commas, built
 * the same way for a form submission and for each import row. submit holds the busy flag for its
 * whole run and checks the liveness token after every await; the notice is returned only after the
 * report.
 */
#include "state/connections/google_connection_form_controller.h"

#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/log.h"
#include "foundation/text.h"
#include "logic/connection_bulk_import_service.h"
#include "logic/connections/connection_rules.h"
#include "logic/google_package_names.h"
#include "services/google/google_client.h"
#include "services/security/connection_credential_keys.h"
#include "services/support/error_logger.h"
#include "services/support/user_id.h"
#include "state/app_scope.h"

namespace ferrolin {
namespace {

constexpr std::string_view kLog = "Connections";

// testCredentials reads tokens.at(0), so the service-account JSON must stay first; packages
// {"a.b", "c.d"} become the single value "a.b,c.d".
std::vector<ConnectionFormController::TokenValue> googleTokens(std::string serviceAccountJson,
                                                               const std::vector<std::string>& packages)
{
    return {{kGoogleServiceAccountName, std::move(serviceAccountJson)}, {kGooglePackagesName, join(packages, ",")}};
}

// An email that could not be extracted gives no account identifier rather than an empty one.
std::optional<std::string> noneWhenEmpty(std::string text)
{
    return text.empty() ? std::nullopt : std::optional<std::string>(std::move(text));
}

}  // namespace

// The returned input is the untouched original text, not the trimmed one, in every case except a
// taken name, where it is cleared; for example "  com.x  " trims to "com.x", is appended and the
// input empties.
PackageDraft addDraftPackage(std::vector<std::string> packages, const std::string& input)
{
    const std::string name = trim(input);
    if (name.empty()) {
        return {.packages = std::move(packages), .input = input, .notice = std::nullopt};
    }
    // An invalid name keeps the list and the input, so the user can correct it, and warns.
    if (!isValidPackageName(name)) {
        return {.packages = std::move(packages),
                .input = input,
                .notice = ConnectionNotice{.tone = ConnectionNotice::Tone::warning,
                                           .text = {.key = "connections.invalid_package_name", .args = {}}}};
    }
    // A name already listed is dropped silently: list and input stay, and no notice.
    if (containsPackage(packages, name)) {
        return {.packages = std::move(packages), .input = input, .notice = std::nullopt};
    }
    packages.push_back(name);
    return {.packages = std::move(packages), .input = {}, .notice = std::nullopt};
}

GoogleConnectionFormController::GoogleConnectionFormController(AppScope& scope, MessageTranslator translate,
                                                               QObject* parent)
    : ConnectionFormController(scope, StorePlatform::google, std::move(translate), parent)
{ }

QCoro::Task<std::optional<ConnectionNotice>> GoogleConnectionFormController::submit(GoogleAccountInput input)
{
    // A second submit while any form action runs gets no notice at all; an empty key warns without
    // taking the busy flag.
    if (busy()) {
        co_return std::nullopt;
    }
    const std::string json = trim(input.serviceAccountJson);
    if (json.empty()) {
        co_return ConnectionNotice{.tone = ConnectionNotice::Tone::warning,
                                   .text = {.key = "connections.provide_service_account_json", .args = {}}};
    }
    const Liveness::Token alive = liveness_.token();
    // Declared after the token, so the flag is cleared first, on every return path below,
    // including those from the catch blocks.
    const BusyScope busy(*this);
    std::string id;
    try {
        const std::vector<TokenValue> tokens = googleTokens(json, input.packages);
        bool accepted = false;
        // Separates a test that threw, answered with the cause, from a test that answered no,
        // answered with the generic check-your-JSON error.
        try {
            accepted = co_await testCredentials(tokens);
            alive.check();
        } catch (...) {
            // The test never reached an answer on the key: the notice says why.
            co_return testFailureNotice(std::current_exception());
        }
        if (!accepted) {
            // A rejected key is reported as a failure with no connection id before the error
            // notice.
            co_await report(false, {});
            alive.check();
            co_return ConnectionNotice{.tone = ConnectionNotice::Tone::error,
                                       .text = {.key = "connection_failed_check_json", .args = {}}};
        }
        const std::string email = extractEmail(json);
        // Built outside the co_await: GCC 12 miscompiles a braced list inside one.
        NewAccount account{.label = googleAccountLabel(input.label, email).value_or(defaultLabel()),
                           .accountIdentifier = noneWhenEmpty(email),
                           .tokens = tokens,
                           .isPrimary = listedAccounts().empty()};
        id = co_await saveAccount(std::move(account));
        alive.check();
    } catch (...) {
        co_return failureNotice(std::current_exception());
    }
    // The success report runs outside the try, so anything it throws propagates instead of
    // becoming a notice.
    co_await report(true, id);
    alive.check();
    co_return ConnectionNotice{.tone = ConnectionNotice::Tone::success,
                               .text = {.key = "google_connection_saved", .args = {}}};
}

// The user id and timestamp are gathered before logging; if either fails, the report is skipped
// with a warning, unless the owner was destroyed, which is rethrown.
QCoro::Task<> GoogleConnectionFormController::report(bool connected, std::string connectionId)
{
    ErrorLogger& logger = scope_.errorLogger();
    std::string userId;
    std::string timestamp;
    try {
        userId = getUserId(scope_.preferencesStoreProvider(), scope_.clock());
        timestamp = scope_.clock().now().toLocal().toIso8601String();
    } catch (...) {
        rethrowIfOwnerDestroyed(std::current_exception());
        logWarning(kLog,
                   std::string(connected ? "Failed to log connection success: " : "Failed to log connection failure: ")
                       + errorText(std::current_exception()));
        co_return;
    }
    // The logger never fails; nothing of the key goes into the report.
    if (connected) {
        // Success carries the new connection id; failure carries fixed error details and no id.
        ErrorDetails details{{"user_id", userId},
                             {"platform", "google"},
                             {"timestamp", timestamp},
                             {"connection_id", std::move(connectionId)}};
        co_await logger.logInfo("New Google marketplace connection established", std::move(details),
                                "Marketplace Connection", false);
    } else {
        ErrorDetails details{{"user_id", userId},
                             {"platform", "google"},
                             {"timestamp", timestamp},
                             {"error_details", "Connection test failed with provided credentials"}};
        co_await logger.logError("Google connection failed", std::nullopt, "Connection Failure", std::move(details),
                                 ErrorCategory::general, ErrorSeverity::error);
    }
}

// Each parsed draft becomes a row of the same shape as a form submission, so rows are tested and
// saved with the same token layout; parse warnings pass through unchanged.
ConnectionFormController::ImportFile GoogleConnectionFormController::parseImport(const std::string& text) const
{
    ConnectionBulkParseResult<GoogleConnectionImportDraft> parsed = ConnectionBulkImportService().parseGoogleJson(text);
    ImportFile file{.rows = {}, .warnings = std::move(parsed.warnings)};
    for (GoogleConnectionImportDraft& draft : parsed.drafts) {
        file.rows.push_back({.label = draft.label,
                             .accountIdentifier = noneWhenEmpty(extractEmail(draft.serviceAccountJson)),
                             .tokens = googleTokens(draft.serviceAccountJson, draft.packageNames),
                             .isPrimary = draft.isPrimary});
    }
    return file;
}

// Only the service-account JSON is tested; the package names play no part in whether the key is
// accepted.
QCoro::Task<bool> GoogleConnectionFormController::testCredentials(const std::vector<TokenValue>& tokens)
{
    return scope_.googleClientProvider().testConnection(tokens.at(0).value);
}

}  // namespace ferrolin
