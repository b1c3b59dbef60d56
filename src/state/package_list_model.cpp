/*
 * Keeps the editable Google Play package list of one account and every flag its card shows. The
 * list is loaded after construction and loaded again when the account id changes. A generation
 * counter drops the result of a read that a newer one has replaced. add, remove and discover
 * change only the in-memory list and mark it unsaved. save writes the valid names to the
 * credential store, and to the legacy key as well for the primary account. Each change is followed
 * by changed(), through notify().
 */
#include "state/package_list_model.h"

#include <algorithm>

#include "foundation/text.h"
#include "logic/google_package_names.h"
#include "services/google/google_client.h"
#include "services/security/connection_credential_keys.h"
#include "services/security/secure_token_store.h"
#include "services/support/safe_error_service.h"
#include "state/app_scope.h"
#include "state/watch.h"

namespace ferrolin {
namespace {

// Builds a toast message. By default it has no arguments and is not an error.
PackageMessage message(std::string key, std::map<std::string, std::string> args = {}, bool error = false)
{
    return {.text = {.key = std::move(key), .args = std::move(args)}, .error = error};
}

std::string safeCode(const std::exception_ptr& failure)
{
    rethrowIfOwnerDestroyed(failure);
    // The user only ever sees the sanitised code, never the raw exception text.
    return SafeErrorService::sanitize(failure).code;
}

}  // namespace

PackageListModel::PackageListModel(AppScope& scope, AppConnection account, QObject* parent)
    : Observable(parent)
    , scope_(scope)
    , account_(std::move(account))
{
    // The read is deferred to the next turn and is not started from inside the constructor.
    afterFrame(this, [this] { spawn(this, load(), "loading package names"); });
}

void PackageListModel::setAccount(AppConnection account)
{
    // The ids are compared before account is moved into account_.
    const bool other = account.id != account_.id;
    account_ = std::move(account);
    // With the same id only the flags change. The list, its unsaved edits and whether the card is
    // open all stay.
    if (!other) {
        return;
    }
    packages_.clear();
    unsaved_ = false;
    expanded_ = false;
    notify();
    // The new load bumps generation_, so a read still running for the previous account is thrown
    // away when it finishes.
    spawn(this, load(), "loading package names");
}

void PackageListModel::setExpanded(bool expanded)
{
    if (expanded_ != expanded) {
        expanded_ = expanded;
        notify();
    }
}

UserText PackageListModel::summary() const
{
    if (loading_) {
        return {.key = "connections.packages.loading_summary", .args = {}};
    }
    return {.key = "connections.packages.summary", .args = {{"count", std::to_string(packages_.size())}}};
}

UserText PackageListModel::caption() const
{
    // Any of these three states shows the description of the card, even when names are loaded.
    if (expanded_ || loading_ || loadFailure_) {
        return {.key = "connections.packages.caption_expanded", .args = {}};
    }
    if (packages_.empty()) {
        return {.key = "connections.packages.caption_none", .args = {}};
    }
    return {.key = "connections.packages.caption_collapsed", .args = {{"count", std::to_string(packages_.size())}}};
}

QCoro::Task<> PackageListModel::load()
{
    const Liveness::Token alive = liveness_.token();
    // This read's generation is captured here. A later load() increments generation_, and this
    // read's result is then dropped at the check below.
    const int generation = ++generation_;
    loading_ = true;
    loadFailure_.reset();
    notify();
    std::optional<std::string> stored;
    std::optional<std::string> failure;
    // A failed read leaves stored empty. The list then parses as empty and loadFailure_ keeps the
    // code.
    try {
        stored = co_await scope_.secureStoreProvider().readConnectionToken(account_.id, kGooglePackagesName,
                                                                           StorePlatform::google);
    } catch (...) {
        failure = safeCode(std::current_exception());
    }
    alive.check();
    // A newer load owns the flags now, so this one returns without touching the list or loading_.
    if (generation != generation_) {
        co_return;
    }
    // A missing stored value parses like an empty string.
    packages_ = parsePackages(stored.value_or(""));
    loadFailure_ = std::move(failure);
    unsaved_ = false;
    loading_ = false;
    notify();
}

void PackageListModel::append(const std::vector<std::string>& names)
{
    packages_.insert(packages_.end(), names.begin(), names.end());
    unsaved_ = true;
    // append() does not notify, so each caller emits changed() once after its own changes.
    expanded_ = true;
}

PackageListModel::AddOutcome PackageListModel::add(const std::string& input)
{
    const std::vector<std::string> names = parsePackages(input);
    // Input that has no names gives the default outcome: the input is kept and no message is
    // shown.
    if (names.empty()) {
        return {};
    }
    const auto invalid
        = std::find_if(names.begin(), names.end(), [](const std::string& name) { return !isValidPackageName(name); });
    // One invalid name rejects the whole input, and the error message names the first offender.
    // For example, for "com.a.b, bad name" nothing is added.
    if (invalid != names.end()) {
        return {.clearInput = false, .message = message("connections.packages.invalid", {{"name", *invalid}}, true)};
    }
    std::vector<std::string> fresh;
    std::copy_if(names.begin(), names.end(), std::back_inserter(fresh),
                 [this](const std::string& name) { return !containsPackage(packages_, name); });
    // The input is cleared even when every name was already listed, since nothing in it was wrong.
    if (!fresh.empty()) {
        append(fresh);
        notify();
    }
    return {.clearInput = true, .message = std::nullopt};
}

void PackageListModel::remove(const std::string& name)
{
    const std::string folded = toLowerAscii(name);
    // Matching ignores ASCII case and removes every entry equal to name, for example both "Com.A"
    // and "com.a".
    std::erase_if(packages_, [&folded](const std::string& each) { return toLowerAscii(each) == folded; });
    unsaved_ = true;
    expanded_ = true;
    notify();
}

QCoro::Task<std::optional<PackageMessage>> PackageListModel::discover()
{
    // While any other operation is running this returns without a message, so the card shows no
    // toast.
    if (discovering_ || saving_ || loading_) {
        co_return std::nullopt;
    }
    const Liveness::Token alive = liveness_.token();
    discovering_ = true;
    notify();
    std::vector<std::string> found;
    std::optional<std::string> failure;
    try {
        found = co_await scope_.googleClientProvider().discoverPackageNames(account_.id);
    } catch (...) {
        failure = safeCode(std::current_exception());
    }
    alive.check();
    discovering_ = false;
    if (failure) {
        notify();
        co_return message("connections.packages.find_failed", {{"error", *failure}}, true);
    }
    if (found.empty()) {
        notify();
        co_return message("connections.packages.none_found");
    }
    std::vector<std::string> fresh;
    for (const std::string& name : found) {
        // Checking fresh as well drops repeats within the discovered list.
        if (!containsPackage(packages_, name) && !containsPackage(fresh, name)) {
            fresh.push_back(name);
        }
    }
    if (fresh.empty()) {
        notify();
        co_return message("connections.packages.all_added");
    }
    append(fresh);
    notify();
    // The count covers only the new names. For example, if five are found and two are already
    // listed, the toast says 3.
    co_return message("connections.packages.found", {{"count", std::to_string(fresh.size())}});
}

QCoro::Task<std::vector<PackageMessage>> PackageListModel::save(std::function<QCoro::Task<>()> onSaved)
{
    std::vector<PackageMessage> messages;
    // A second save while one is running returns no messages and writes nothing.
    if (saving_) {
        co_return messages;
    }
    const Liveness::Token alive = liveness_.token();
    saving_ = true;
    notify();
    std::vector<std::string> valid;
    // Invalid names stay in the list shown but are left out of the joined string, so they are
    // never stored.
    std::copy_if(packages_.begin(), packages_.end(), std::back_inserter(valid), isValidPackageName);
    const std::string joined = join(valid, ",");
    SecureTokenStore& store = scope_.secureStoreProvider();
    try {
        co_await store.saveConnectionToken(account_.id, kGooglePackagesName, StorePlatform::google, joined);
        alive.check();
        // For the primary account, the same joined list is also written under the single-account
        // key.
        if (account_.isPrimary) {
            co_await store.saveToken(kGooglePackagesLegacyKey, joined);
            alive.check();
        }
        // unsaved_ is cleared once the writes succeed. If onSaved then fails, its save_failed
        // message follows the saved one and the list stays marked as saved.
        unsaved_ = false;
        messages.push_back(message("connections.packages.saved"));
        if (onSaved) {
            co_await onSaved();
            alive.check();
        }
    } catch (...) {
        messages.push_back(
            message("connections.packages.save_failed", {{"error", safeCode(std::current_exception())}}, true));
    }
    // Reached on both success and failure, so the saving flag is always lowered before the
    // messages are returned.
    saving_ = false;
    notify();
    co_return messages;
}

}  // namespace ferrolin
