/*
 * Keeps the catalogue of pricing products for both stores and refreshes one store at a time from
 * its connected accounts. load fills the state from the local database. refresh merges concurrent
 * requests with the same store and account key. sync waits for that store's turn, fetches each
 * account and builds the next catalogue in a NextCatalogue, where an account that fails keeps its
 * previous products and apps. finish stores products, app metadata and summary cleanup before
 * publishing them with the other store's current products, and each account's attempt, failure and
 * outcome are recorded as sync statuses.
 */
#include "state/pricing_entities_controller.h"

#include <algorithm>
#include <set>

#include "data/local_db/local_database_api.h"
#include "foundation/clock.h"
#include "foundation/text.h"
#include "models/pricing_entity_key.h"
#include "services/google/google_client.h"
#include "services/support/deadline.h"
#include "services/support/safe_error_service.h"
#include "state/connections_controller.h"

namespace ferrolin {

namespace {

using CatalogueValue = AsyncValue<std::vector<PricingEntity>>;

std::string trimmedId(const std::optional<std::string>& id)
{
    // An absent id and one that trims to nothing both give an empty string, which refresh and sync
    // treat as no account selected.
    return id ? trim(*id) : std::string();
}

// With wanted true this keeps the products of the platform, with false those of every other
// platform; order is preserved.
std::vector<PricingEntity> ofPlatform(const std::vector<PricingEntity>& products, StorePlatform platform, bool wanted)
{
    std::vector<PricingEntity> selected;
    std::copy_if(products.begin(), products.end(), std::back_inserter(selected),
                 [&](const PricingEntity& product) { return (product.platform == platform) == wanted; });
    return selected;
}

// The product copied for the account that it was read from.
PricingEntity stamped(PricingEntity product, const AppConnection& account)
{
    product.connectionId = account.id;
    product.connectionLabel = account.label;
    return product;
}

// Keys the app by account id and app id joined with "::", so the same app read through two
// accounts gives two entries, and a repeat under one account replaces the earlier one.
void addStamped(AppMetadataMap& metadata, AppMetadata app, const AppConnection& account)
{
    app.connectionId = account.id;
    app.connectionLabel = account.label;
    const std::string key = account.id + "::" + app.appId;
    metadata.insertOrAssign(key, std::move(app));
}

// Errors that differ only in this detail stay separate issues in addIssue.
std::optional<std::string> projectNumber(const SafeError& error)
{
    const auto found = error.details.find("project_number");
    return found == error.details.end() ? std::nullopt : std::optional<std::string>(found->second);
}

// One issue per account label, error code and project number.
void addIssue(std::vector<RefreshIssue>& issues, const std::string& account, SafeError error)
{
    const bool known = std::any_of(issues.begin(), issues.end(), [&](const RefreshIssue& issue) {
        return issue.account == account && issue.error.code == error.code
            && projectNumber(issue.error) == projectNumber(error);
    });
    // The first error of a given combination is kept; later duplicates are dropped.
    if (!known) {
        issues.push_back(RefreshIssue{account, std::move(error)});
    }
}

// The package names of Google product ids ("<package>|…"), distinct, in order of appearance.
std::vector<std::string> packagesOf(const std::vector<PricingEntity>& products)
{
    std::vector<std::string> packages;
    for (const PricingEntity& product : products) {
        // Skips products whose app id is empty or equals the whole product id, that is, ids
        // without a package part.
        std::string package = product.appId();
        if (package.empty() || package == product.id) {
            continue;
        }
        // The linear search keeps first-appearance order: products of packages a, b, a give [a,
        // b].
        if (std::find(packages.begin(), packages.end(), package) == packages.end()) {
            packages.push_back(std::move(package));
        }
    }
    return packages;
}

// The store's products and apps that a sync builds up.
struct NextCatalogue {
    std::vector<PricingEntity> products;
    AppMetadataMap metadata;

    // Takes the current products and apps of the store whose trimmed connection id `keep` accepts.
    template <typename Keep>
    void keepFrom(const std::vector<PricingEntity>& currentProducts, const AppMetadataMap& currentMetadata,
                  StorePlatform platform, Keep keep)
    {
        // Products are taken without a platform check because sync passes only this store's
        // products; metadata covers all stores, so it is filtered by platform.
        for (const PricingEntity& product : currentProducts) {
            if (keep(trimmedId(product.connectionId))) {
                products.push_back(product);
            }
        }
        for (const auto& [key, app] : currentMetadata) {
            if (app.platform == platform && keep(trimmedId(app.connectionId))) {
                metadata.insertOrAssign(key, app);
            }
        }
    }
};

// Whether the product is of an app and type whose read failed in this sync.
bool isInUnreadPart(const PricingEntity& product, const std::vector<AppleUnreadCataloguePart>& parts)
{
    // A product is kept only when its app id and its type both appear in the same unread part.
    const std::string bundleId = product.appId();
    return std::any_of(parts.begin(), parts.end(), [&](const AppleUnreadCataloguePart& part) {
        return part.bundleId == bundleId
            && std::find(part.types.begin(), part.types.end(), product.type) != part.types.end();
    });
}

// The account's status after a fetch with `failedReads` parts that could not be read: a good
// fetch counts as a success, and any failed part marks the sync as partial.
ConnectionSyncStatus partialStatus(ConnectionSyncStatus status, bool good, std::size_t failedReads, const DateTime& now)
{
    // A good fetch with 2 unread parts sets lastSuccessAt, the code "partial_sync" and
    // partialFailureCount 2; with 0 unread parts the code and message are cleared.
    const bool partial = failedReads > 0;
    if (good) {
        status.lastSuccessAt = now;
    }
    status.lastErrorCode = partial ? std::optional<std::string>("partial_sync") : std::nullopt;
    status.safeErrorMessage
        = partial ? std::optional<std::string>("Some catalog resources could not be synchronized.") : std::nullopt;
    status.partialFailureCount = static_cast<int>(failedReads);
    return status;
}

std::vector<PricingEntity> stampedAll(const std::vector<PricingEntity>& products, const AppConnection& account)
{
    std::vector<PricingEntity> result;
    result.reserve(products.size());
    for (const PricingEntity& product : products) {
        result.push_back(stamped(product, account));
    }
    return result;
}

}  // namespace

PricingEntitiesController::PricingEntitiesController(Sources sources, QObject* parent)
    : AsyncStateController("PricingEntitiesController", parent)
    , sources_(sources)
{ }

std::vector<PricingEntity> PricingEntitiesController::currentCatalogue() const
{
    // Gives an empty list whenever the state holds no data.
    const std::vector<PricingEntity>* loaded = state().dataOrNull();
    return loaded != nullptr ? *loaded : std::vector<PricingEntity>{};
}

QCoro::Task<> PricingEntitiesController::load()
{
    setState(CatalogueValue::loading());
    std::vector<PricingEntity> cached;
    try {
        cached = sources_.database.loadCachedPricingEntities();
        // App metadata is restored only when cached products exist, and each platform's entries
        // are handed over in one replaceForPlatform call.
        if (!cached.empty()) {
            std::map<StorePlatform, AppMetadataMap> byPlatform;
            for (auto& [key, app] : sources_.database.loadAllAppMetadata()) {
                byPlatform[app.platform].insertOrAssign(key, app);
            }
            for (const auto& [platform, metadata] : byPlatform) {
                sources_.metadata.replaceForPlatform(metadata, platform);
            }
        }
    } catch (...) {
        // Any database failure still ends in a data state, with an empty catalogue rather than an
        // error.
        cached.clear();
    }
    setState(CatalogueValue::data(std::move(cached)));
    co_return;
}

QCoro::Task<RefreshStatus> PricingEntitiesController::refresh(StorePlatform platform,
                                                              std::optional<std::string> connectionId)
{
    const std::string account = trimmedId(connectionId);
    // With account " a1 " the key ends in "::a1", and with no account it ends in "::all"; calls
    // with the same key while one runs share its task.
    const std::string key = std::string(name(platform)) + "::" + (account.empty() ? "all" : account);
    return inFlight_.share(key, [&] { return sync(platform, connectionId); });
}

QCoro::Task<RefreshStatus> PricingEntitiesController::sync(StorePlatform platform,
                                                           std::optional<std::string> connectionId)
{
    const Liveness::Token alive = liveness_.token();
    // The starting catalogue is read only once this platform's turn is ready and the controller is
    // still alive.
    const TurnQueue::Turn turn = turns_[platform].take();
    co_await turn.ready();
    alive.check();

    // Starting point and accounts.
    const std::vector<PricingEntity> current = ofPlatform(currentCatalogue(), platform, true);
    const AppMetadataMap currentMetadata = sources_.metadata.get();
    std::vector<AppConnection> accounts;
    if (const std::vector<AppConnection>* loaded = sources_.connections.state().dataOrNull()) {
        std::copy_if(loaded->begin(), loaded->end(), std::back_inserter(accounts),
                     [&](const AppConnection& c) { return c.platform == platform && c.connected; });
    }
    // With no connected account for the store, its products are dropped from the shown catalogue
    // (not the database) and a default status is returned.
    if (accounts.empty()) {
        setState(CatalogueValue::data(ofPlatform(currentCatalogue(), platform, false)));
        co_return RefreshStatus{};
    }
    const std::string selectedId = trimmedId(connectionId);
    const bool single = !selectedId.empty();
    if (single) {
        std::erase_if(accounts, [&](const AppConnection& c) { return c.id != selectedId; });
        // An unknown or disconnected account id leaves the catalogue unchanged.
        if (accounts.empty()) {
            setState(CatalogueValue::data(currentCatalogue()));
            co_return RefreshStatus{};
        }
    }

    // The next products and apps of the store: for one account, everything of the others.
    std::set<std::string> selectedIds;
    for (const AppConnection& account : accounts) {
        selectedIds.insert(trim(account.id));
    }
    NextCatalogue next;
    // A single-account refresh first carries over everything of the other accounts. A full refresh
    // starts empty, so products of accounts no longer connected are dropped.
    if (single) {
        next.keepFrom(current, currentMetadata, platform,
                      [&](const std::string& id) { return !selectedIds.contains(id); });
    }
    std::vector<RefreshIssue> issues;
    bool anySucceeded = false;

    std::exception_ptr unexpected;
    try {
        for (const AppConnection& account : accounts) {
            // lastAttemptAt is written before fetching, so the stamp exists even if the fetch
            // throws.
            const ConnectionSyncStatus attempt = recordAttempt(account);
            std::optional<AccountCatalogue> fetched;
            std::exception_ptr failure;
            try {
                if (platform == StorePlatform::apple) {
                    const std::string accountId = trim(account.id);
                    std::vector<PricingEntity> previous;
                    std::copy_if(
                        current.begin(), current.end(), std::back_inserter(previous),
                        [&](const PricingEntity& product) { return trimmedId(product.connectionId) == accountId; });
                    // Apple gets the account's earlier products so that parts it fails to read can
                    // keep them.
                    fetched = co_await fetchApple(account, attempt, std::move(previous));
                } else {
                    fetched = co_await fetchGoogle(account, attempt);
                }
                alive.check();
                // The status write sits inside the try, so a failing write counts as a failed
                // fetch for this account.
                sources_.database.upsertConnectionSyncStatus(fetched->status);
            } catch (...) {
                failure = std::current_exception();
            }
            alive.check();
            rethrowIfOwnerDestroyed(failure);

            if (failure) {
                // The account keeps what it had.
                const std::string accountId = trim(account.id);
                // Carries over only this account's earlier products and apps, then adds its
                // sanitized error as an issue under the account's label.
                next.keepFrom(current, currentMetadata, platform,
                              [&](const std::string& id) { return id == accountId; });
                addIssue(issues, account.label, recordFailure(attempt, failure));
                continue;
            }
            next.products.insert(next.products.end(), fetched->products.begin(), fetched->products.end());
            for (const auto& [key, app] : fetched->metadata) {
                next.metadata.insertOrAssign(key, app);
            }
            for (SafeError& error : fetched->errors) {
                addIssue(issues, account.label, std::move(error));
            }
            // A fetch that also reported errors still counts as a success when it is good.
            anySucceeded = anySucceeded || fetched->good;
        }
        // finish runs once after all accounts, so storing and publishing happen in one step per
        // sync.
        finish(platform, next.products, next.metadata);
    } catch (...) {
        unexpected = std::current_exception();
    }
    // A failure outside the per-account handling, such as in finish, returns a default-constructed
    // status; finish stores before it shows, so the catalogue is left as it was.
    if (unexpected) {
        rethrowIfOwnerDestroyed(unexpected);
        co_return RefreshStatus{};
    }
    // One failed account and one good one give success with one issue. Only failures give false,
    // and no issues at all give true even when no fetch was good.
    co_return RefreshStatus{.success = anySucceeded || issues.empty(), .issues = issues};
}

ConnectionSyncStatus PricingEntitiesController::recordAttempt(const AppConnection& account)
{
    // Starts from this account's stored status when there is one, so earlier success and failure
    // stamps are kept.
    const std::vector<ConnectionSyncStatus> statuses = sources_.database.loadConnectionSyncStatuses();
    const auto previous = std::find_if(statuses.begin(), statuses.end(),
                                       [&](const ConnectionSyncStatus& s) { return s.connectionId == account.id; });
    ConnectionSyncStatus attempt;
    if (previous != statuses.end()) {
        attempt = *previous;
    } else {
        attempt.connectionId = account.id;
        attempt.platform = account.platform;
    }
    attempt.lastAttemptAt = sources_.now.now();
    sources_.database.upsertConnectionSyncStatus(attempt);
    return attempt;
}

SafeError PricingEntitiesController::recordFailure(const ConnectionSyncStatus& attempt,
                                                   const std::exception_ptr& failure)
{
    // The sanitized code and message are stored on the account's status and returned for the issue
    // list.
    SafeError error = SafeErrorService::sanitize(failure);
    ConnectionSyncStatus failed = attempt;
    failed.lastFailureAt = sources_.now.now();
    failed.lastErrorCode = error.code;
    failed.safeErrorMessage = error.message;
    sources_.database.upsertConnectionSyncStatus(failed);
    return error;
}

void PricingEntitiesController::finish(StorePlatform platform, const std::vector<PricingEntity>& products,
                                       const AppMetadataMap& metadata)
{
    // The other store's products as they are now: a sync of it may have ended meanwhile.
    std::vector<PricingEntity> catalogue = ofPlatform(currentCatalogue(), platform, false);
    catalogue.insert(catalogue.end(), products.begin(), products.end());
    // The keys of every product in the combined catalogue, both stores, decide which upcoming
    // change summaries are kept.
    std::set<std::string> keys;
    for (const PricingEntity& product : catalogue) {
        keys.insert(pricingEntityKey(product));
    }
    std::map<std::string, AppMetadata> storedMetadata;
    for (const auto& [key, app] : metadata) {
        storedMetadata.insert_or_assign(key, app);
    }
    // Store first, then show: a failing write leaves the catalogue and the apps as they are.
    sources_.database.cachePricingEntities(products, platform);
    sources_.database.replaceAppMetadataForPlatform(storedMetadata, platform);
    sources_.database.deleteUpcomingChangeSummariesExcept(keys);
    sources_.metadata.replaceForPlatform(metadata, platform);
    setState(CatalogueValue::data(std::move(catalogue)));
}

QCoro::Task<PricingEntitiesController::AccountCatalogue>
PricingEntitiesController::fetchApple(AppConnection account, ConnectionSyncStatus attempt,
                                      std::vector<PricingEntity> previous)
{
    const Liveness::Token alive = liveness_.token();
    std::optional<AppleCatalogue> fetched
        = co_await withinDeadline(sources_.apple.fetchEntities(account.id), sources_.sleeper, kAppleFetchLimit);
    alive.check();
    if (!fetched) {
        throw MessageError("Apple refresh timed out. App Store Connect did not respond in time.");
    }
    AccountCatalogue result;
    result.products = stampedAll(fetched->entities, account);
    // What could not be read is not gone from the store: it keeps what the account had.
    for (const PricingEntity& product : previous) {
        if (isInUnreadPart(product, fetched->unreadParts)) {
            result.products.push_back(product);
        }
    }
    for (const AppleUnreadCataloguePart& part : fetched->unreadParts) {
        result.errors.push_back(SafeErrorService::sanitizeText(part.error));
    }
    std::set<std::string> appIds;
    for (const auto& [bundleId, app] : fetched->metadata) {
        appIds.insert(app.appId);
        addStamped(result.metadata, app, account);
    }
    // A fetch with no products and one unread part is not good, so lastSuccessAt stays as it was;
    // with no unread parts even an empty result is good.
    result.good = !fetched->entities.empty() || fetched->unreadParts.empty();
    result.status = partialStatus(attempt, result.good, fetched->unreadParts.size(), sources_.now.now());
    // appCount counts distinct app ids of the fetched metadata, and entityCount includes products
    // kept from unread parts.
    result.status.appCount = static_cast<int>(appIds.size());
    result.status.entityCount = static_cast<int>(result.products.size());
    co_return result;
}

QCoro::Task<PricingEntitiesController::AccountCatalogue>
PricingEntitiesController::fetchGoogle(AppConnection account, ConnectionSyncStatus attempt)
{
    const Liveness::Token alive = liveness_.token();
    std::optional<GoogleFetchResult> fetched
        = co_await withinDeadline(sources_.google.fetchEntities(account.id), sources_.sleeper, kGoogleFetchLimit);
    alive.check();
    if (!fetched) {
        throw MessageError("Google refresh timed out. Play Console did not respond in time.");
    }
    AccountCatalogue result;
    result.products = stampedAll(fetched->entities, account);
    for (const std::string& text : fetched->errors) {
        result.errors.push_back(SafeErrorService::sanitizeText(text));
    }
    // Metadata is fetched once per distinct package, one after another.
    const std::vector<std::string> packages = packagesOf(result.products);
    for (const std::string& package : packages) {
        try {
            std::optional<AppMetadata> app = co_await sources_.google.fetchMetadataForPackage(package);
            alive.check();
            if (app) {
                addStamped(result.metadata, std::move(*app), account);
            }
        } catch (...) {
            rethrowIfOwnerDestroyed(std::current_exception());
        }
    }
    // good holds when products came back or no errors were reported. appCount is the number of
    // packages found, whether or not their metadata could be read.
    result.good = !result.products.empty() || fetched->errors.empty();
    result.status = partialStatus(attempt, result.good, fetched->errors.size(), sources_.now.now());
    result.status.appCount = static_cast<int>(packages.size());
    result.status.entityCount = static_cast<int>(result.products.size());
    co_return result;
}

}  // namespace ferrolin
