/*
 * Holds the platform-independent part of a store connection form: reading picked key and import
 * files, saving an account, changing the primary account, removing accounts, bulk import and
 * template download. Long actions take a liveness token and hold a BusyScope, so a second action
 * while one runs is ignored and a form destroyed mid-action stops after its next await. Subclasses
 * provide parsing and the credential test. The secure store, the connections controller and
 * LegacyKeyMirror are kept in step so the primary account's values also sit under the
 * single-account keys. Failures become notices carrying sanitized error codes.
 */
#include "state/connections/connection_form_controller.h"

#include <QPointer>
#include <algorithm>

#include "foundation/clock.h"
#include "foundation/crypto.h"
#include "foundation/csv.h"
#include "foundation/errors.h"
#include "logic/connection_bulk_import_service.h"
#include "logic/connections/connection_rules.h"
#include "logic/connections/default_account_label.h"
#include "services/platform/file_picker.h"
#include "services/platform/save_file_dialog.h"
#include "services/security/connection_credential_keys.h"
#include "services/security/secure_token_store.h"
#include "services/support/safe_error_service.h"
#include "state/app_scope.h"
#include "state/connections/legacy_key_mirror.h"
#include "state/connections_controller.h"

namespace ferrolin {
namespace {

// Key files are a few kilobytes; anything far larger is not one.
constexpr std::uint64_t kMaxKeyFileBytes = 1024 * 1024;

ConnectionNotice notice(ConnectionNotice::Tone tone, std::string key, std::map<std::string, std::string> args = {})
{
    return {.tone = tone, .text = {.key = std::move(key), .args = std::move(args)}};
}

std::vector<std::string> tokenNames(StorePlatform platform)
{
    // Names whose tokens are deleted for the platform; every platform other than Google uses the
    // three App Store names.
    if (platform == StorePlatform::google) {
        return {kGoogleServiceAccountName, kGooglePackagesName};
    }
    return {kAppleCredentialNames.begin(), kAppleCredentialNames.end()};
}

}  // namespace

PickedText readPickedText(const PickedFile& file)
{
    // A file the picker flagged as too large is refused before its bytes are examined.
    if (file.tooLarge) {
        return {.refusal
                = notice(ConnectionNotice::Tone::warning, "connections.file_too_large", {{"file", file.name}})};
    }
    // Text read lossily would hand the store a key that differs from the file, so a file that is
    // not UTF-8 is refused rather than repaired.
    if (!isValidCellText(file.bytes)) {
        return {.refusal = notice(ConnectionNotice::Tone::warning, "connections.file_not_text", {{"file", file.name}})};
    }
    return {.text = file.bytes};
}

// Marks the form busy for the scope's lifetime; the token lets the destructor tell whether the
// form still exists.
ConnectionFormController::BusyScope::BusyScope(ConnectionFormController& form)
    : form_(&form)
    , alive_(form.liveness_.token())
{
    form_->setBusy(true);
}

ConnectionFormController::BusyScope::~BusyScope()
{
    // If the form was destroyed while the action ran, form_ dangles, so the flag is reset only
    // while the token says the form is alive.
    if (alive_.alive()) {
        form_->setBusy(false);
    }
}

// A null translator falls back to untranslatedMessage, so translate_ is always callable.
ConnectionFormController::ConnectionFormController(AppScope& scope, StorePlatform platform, MessageTranslator translate,
                                                   QObject* parent)
    : Observable(parent)
    , scope_(scope)
    , platform_(platform)
    , translate_(translate ? std::move(translate) : MessageTranslator(&untranslatedMessage))
{
    // Forwards the connections controller's changes, so views of the form also refresh when the
    // account list changes.
    connect(&connections(), &Observable::changed, this, &Observable::changed);
}

ConnectionFormController::~ConnectionFormController() = default;

ConnectionsController& ConnectionFormController::connections() const
{
    return scope_.connectionsProvider();
}

std::vector<AppConnection> ConnectionFormController::listedAccounts() const
{
    const std::vector<AppConnection>* all = connections().state().valueOrNull();
    // Empty until the connections controller has a loaded list.
    return all == nullptr ? std::vector<AppConnection>{} : ferrolin::listedAccounts(*all, platform_);
}

void ConnectionFormController::setBusy(bool busy)
{
    // Emits only on an actual change, so setting the same value again is silent.
    if (busy_ != busy) {
        busy_ = busy;
        emit changed();
    }
}

std::string ConnectionFormController::platformText() const
{
    return translate_(platform_ == StorePlatform::apple ? "apple" : "google", {});
}

std::string ConnectionFormController::defaultLabel() const
{
    // Numbered after the listed accounts: with two listed, the label for account 3 is requested.
    return storedDefaultAccountLabel(listedAccounts().size() + 1);
}

DateTime ConnectionFormController::nextCreatedAt()
{
    // Accounts saved in one go still get distinct creation times, so the list keeps their order.
    DateTime now = scope_.clock().now().toLocal();
    // Example: two saves within the same microsecond T get T and T + 1 µs; a clock that went back
    // also continues from the last time plus one.
    if (lastCreatedAt_ && now <= *lastCreatedAt_) {
        now = DateTime::fromMicrosecondsSinceEpoch(lastCreatedAt_->microsecondsSinceEpoch() + 1, false);
    }
    lastCreatedAt_ = now;
    return now;
}

ConnectionNotice ConnectionFormController::importFailure(const std::exception_ptr& failure) const
{
    // Passed through rethrowIfOwnerDestroyed before a notice is built; only the sanitized code,
    // never the raw message, goes into the notice.
    rethrowIfOwnerDestroyed(failure);
    return notice(ConnectionNotice::Tone::error, "connections.import_failed",
                  {{"platform", platformText()}, {"error", SafeErrorService::sanitize(failure).code}});
}

ConnectionNotice ConnectionFormController::failureNotice(const std::exception_ptr& failure)
{
    rethrowIfOwnerDestroyed(failure);
    return notice(ConnectionNotice::Tone::error, "connections.action_failed",
                  {{"error", SafeErrorService::sanitize(failure).code}});
}

ConnectionNotice ConnectionFormController::testFailureNotice(const std::exception_ptr& failure)
{
    rethrowIfOwnerDestroyed(failure);
    return notice(ConnectionNotice::Tone::error, "connections.test_failed",
                  {{"error", SafeErrorService::sanitize(failure).code}});
}

QCoro::Task<std::string> ConnectionFormController::saveAccount(NewAccount account)
{
    const Liveness::Token alive = liveness_.token();
    SecureTokenStore& store = scope_.secureStoreProvider();
    // A fresh id for each save, so the tokens of two accounts never share keys.
    const std::string id = uuidV4();
    std::exception_ptr failure;
    try {
        // Tokens are stored before the connection record, so the record is created only after
        // every value was saved.
        for (const TokenValue& token : account.tokens) {
            co_await store.saveConnectionToken(id, token.name, platform_, token.value);
            alive.check();
        }
        // Built outside the co_await: GCC 12 miscompiles a braced list inside one.
        AppConnection connection{.id = id,
                                 .platform = platform_,
                                 .label = account.label,
                                 .createdAt = nextCreatedAt(),
                                 .connected = true,
                                 .accountIdentifier = account.accountIdentifier,
                                 .isPrimary = account.isPrimary};
        // A failure here or a failed check() reaches the catch, and rethrowIfOwnerDestroyed sees
        // it before any cleanup runs.
        co_await connections().upsert(std::move(connection));
        alive.check();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        rethrowIfOwnerDestroyed(failure);
        // Without its account nobody could reach these values again, nor remove them.
        try {
            co_await store.deleteConnectionTokens(id, tokenNames(platform_), platform_);
        } catch (...) {
            // A failed cleanup is swallowed so the caller sees the original failure, not the
            // cleanup's.
            rethrowIfOwnerDestroyed(std::current_exception());
        }
        std::rethrow_exception(failure);
    }
    // Only a primary account copies its values to the single-account keys, and only once its
    // record exists.
    if (account.isPrimary) {
        LegacyKeyMirror::Values values;
        for (const TokenValue& token : account.tokens) {
            values.emplace_back(token.name, token.value);
        }
        co_await LegacyKeyMirror(store).fromValues(platform_, std::move(values));
    }
    co_return id;
}

QCoro::Task<std::optional<ConnectionNotice>> ConnectionFormController::setPrimary(AppConnection account)
{
    // Calls for an account that is already primary, or during another action, return no notice.
    if (busy_ || account.isPrimary) {
        co_return std::nullopt;
    }
    const Liveness::Token alive = liveness_.token();
    const BusyScope busy(*this);
    try {
        // The record is switched first, then the single-account keys are filled from the new
        // primary's stored tokens.
        co_await connections().setPrimary(account.id);
        alive.check();
        co_await LegacyKeyMirror(scope_.secureStoreProvider()).fromPrimary(platform_, account.id);
        alive.check();
    } catch (...) {
        co_return failureNotice(std::current_exception());
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<ConnectionNotice>> ConnectionFormController::remove(AppConnection account)
{
    if (busy_) {
        co_return std::nullopt;
    }
    const Liveness::Token alive = liveness_.token();
    const BusyScope busy(*this);
    SecureTokenStore& store = scope_.secureStoreProvider();
    try {
        // Tokens go first, then the single-account keys for a primary, then the record; a failure
        // midway leaves the record listed.
        co_await store.deleteConnectionTokens(account.id, tokenNames(platform_), platform_);
        alive.check();
        if (account.isPrimary) {
            co_await LegacyKeyMirror(store).clear(platform_);
            alive.check();
        }
        co_await connections().deleteConnection(account.id);
        alive.check();
        const std::vector<AppConnection> left = listedAccounts();
        // Whenever the first account left is primary, the single-account keys are refilled from
        // it, whichever account was removed.
        if (!left.empty() && left.front().isPrimary) {
            co_await LegacyKeyMirror(store).fromPrimary(platform_, left.front().id);
            alive.check();
        }
    } catch (...) {
        co_return failureNotice(std::current_exception());
    }
    co_return notice(ConnectionNotice::Tone::success,
                     platform_ == StorePlatform::apple ? "apple_connection_removed" : "google_connection_removed");
}

QCoro::Task<std::optional<ConnectionNotice>> ConnectionFormController::importJson()
{
    if (busy_) {
        co_return std::nullopt;
    }
    const Liveness::Token alive = liveness_.token();
    const BusyScope busy(*this);
    std::optional<PickedFile> picked;
    try {
        FilePickRequest request{
            .title = {}, .extension = "json", .maxBytes = ConnectionBulkImportService::kMaxFileBytes};
        picked = co_await scope_.filePickerProvider().pickFile(std::move(request));
        alive.check();
    } catch (...) {
        co_return importFailure(std::current_exception());
    }
    // A cancelled pick gives no notice.
    if (!picked) {
        co_return std::nullopt;
    }
    const PickedText text = readPickedText(*picked);
    if (text.refusal) {
        co_return text.refusal;
    }
    co_return co_await importText(*text.text);
}

QCoro::Task<std::optional<ConnectionNotice>> ConnectionFormController::importText(std::string text)
{
    const Liveness::Token alive = liveness_.token();
    ImportFile file;
    try {
        // Only these two errors become warnings; any other exception from parseImport leaves the
        // coroutine.
        file = parseImport(text);
    } catch (const ConnectionLabelTooLongError& error) {
        co_return notice(ConnectionNotice::Tone::warning, "connections.import_label_too_long",
                         {{"row", std::to_string(error.row())}});
    } catch (const FormatError& error) {
        // The parser's messages name rows and keys, never the file's values.
        co_return notice(ConnectionNotice::Tone::warning, "connections.import_invalid_file",
                         {{"message", error.message()}});
    }
    std::vector<bool> marked;
    for (const NewAccount& row : file.rows) {
        marked.push_back(row.isPrimary);
    }
    // Chooses at most one row to be primary from the rows' marks; with nullopt, the comparison
    // below leaves every row non-primary.
    const std::optional<std::size_t> primary = preferredPrimaryIndex(marked);
    std::size_t saved = 0;
    try {
        // Every row is tested before any is saved, so a refused key stops the import with nothing
        // written; the notice counts rows from 1, so index 2 is reported as row 3.
        for (std::size_t row = 0; row < file.rows.size(); ++row) {
            const bool accepted = co_await testCredentials(file.rows[row].tokens);
            alive.check();
            if (!accepted) {
                co_return notice(ConnectionNotice::Tone::warning, "connections.import_row_failed",
                                 {{"row", std::to_string(row + 1)}});
            }
        }
        // Rows are saved one by one; a failure after some rows leaves those saved and returns the
        // failure notice, not the count.
        for (std::size_t row = 0; row < file.rows.size(); ++row) {
            NewAccount account = file.rows[row];
            account.isPrimary = primary == row;
            (void)co_await saveAccount(std::move(account));
            alive.check();
            ++saved;
        }
        if (!primary) {
            // The controller made a row primary when the store had none: the single-account
            // keys follow it.
            const std::vector<AppConnection> listed = listedAccounts();
            if (!listed.empty() && listed.front().isPrimary) {
                co_await LegacyKeyMirror(scope_.secureStoreProvider()).fromPrimary(platform_, listed.front().id);
                alive.check();
            }
        }
    } catch (...) {
        co_return importFailure(std::current_exception());
    }
    // Only the first parse warning is shown, translated; with none, the warning argument is an
    // empty string.
    co_return notice(ConnectionNotice::Tone::success, "connections.imported_count",
                     {{"count", std::to_string(saved)},
                      {"platform", platformText()},
                      {"warning", file.warnings.empty() ? std::string() : translate_(file.warnings.front(), {})}});
}

QCoro::Task<std::optional<ConnectionNotice>> ConnectionFormController::downloadTemplate()
{
    const Liveness::Token alive = liveness_.token();
    std::optional<std::string> path;
    try {
        // The template bytes are built before the dialog opens and travel with the request.
        SaveFileRequest request{.title = translate_("connections.save_template_title", {{"platform", platformText()}}),
                                .suggestedName = platform_ == StorePlatform::apple ? "apple_connections_template.json"
                                                                                   : "google_connections_template.json",
                                .extension = "json",
                                .bytes = ConnectionBulkImportService().buildTemplate(platform_)};
        path = co_await scope_.saveFileDialogProvider().save(std::move(request));
        alive.check();
    } catch (...) {
        // Owner destruction goes through rethrowIfOwnerDestroyed; other failures become a notice
        // with the sanitized code.
        rethrowIfOwnerDestroyed(std::current_exception());
        co_return notice(ConnectionNotice::Tone::error, "connections.template_save_failed",
                         {{"error", SafeErrorService::sanitize(std::current_exception()).code}});
    }
    // An absent path gives no notice; an empty path still counts as saved, only without a location
    // to show.
    if (!path) {
        co_return std::nullopt;
    }
    if (path->empty()) {
        co_return notice(ConnectionNotice::Tone::success, "connections.template_saved_success");
    }
    co_return notice(ConnectionNotice::Tone::success, "connections.template_saved_to", {{"path", *path}});
}

QCoro::Task<PickedText> ConnectionFormController::pickKeyFile(std::optional<std::string> extension)
{
    const Liveness::Token alive = liveness_.token();
    std::optional<PickedFile> picked;
    try {
        // Key files use kMaxKeyFileBytes (1024 × 1024 = 1,048,576 bytes), not the import limit;
        // the extension may be left unset.
        FilePickRequest request{.title = {}, .extension = std::move(extension), .maxBytes = kMaxKeyFileBytes};
        picked = co_await scope_.filePickerProvider().pickFile(std::move(request));
        alive.check();
    } catch (...) {
        // Picker failures come back as the refusal notice instead of a throw.
        co_return PickedText{.refusal = failureNotice(std::current_exception())};
    }
    if (!picked) {
        // A cancelled pick returns neither text nor refusal.
        co_return PickedText{};
    }
    co_return readPickedText(*picked);
}

}  // namespace ferrolin
