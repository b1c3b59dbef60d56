#pragma once

#include <chrono>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "models/app_connection.h"
#include "models/connection_sync_status.h"
#include "models/pricing_entity.h"
#include "services/apple/apple_fetch_result.h"
#include "services/support/safe_error.h"
#include "services/support/task_helpers.h"
#include "services/support/turn_queue.h"
#include "state/app_metadata_notifier.h"
#include "state/async_state_controller.h"

namespace ferrolin {

class Clock;
class ConnectionsController;
class GoogleClient;
class LocalDatabaseApi;
class Sleeper;

// One problem of one account in a refresh: the account's label and the user-safe error.
struct RefreshIssue {
    std::string account;
    SafeError error;
};

// The result of one refresh. Callers show a success notice for success without issues, the
// issues by account when there are any, and a failure notice otherwise.
struct RefreshStatus {
    bool success = false;
    std::vector<RefreshIssue> issues;
};

// The App Store catalogue of one account: its priced products, and its apps by bundle id (the
// bundle id as app id, platform apple).
// The App Store client's own catalogue answer, so the client's result passes through unchanged.
using AppleCatalogue = AppleFetchResult;

// What the catalogue sync needs of the App Store client.
class AppleCatalogueSource {
public:
    virtual ~AppleCatalogueSource() = default;
    // Failures propagate; the caller bounds the wait.
    [[nodiscard]] virtual QCoro::Task<AppleCatalogue> fetchEntities(std::string connectionId) = 0;
};

// The catalogue: every priced product of every connected account of both stores. It is seeded
// from the database cache one turn after creation (a cache that cannot be read gives an empty
// catalogue, never an error), and refresh() syncs one store's accounts with the stores.
//
// A refresh fetches the accounts one after another, records each account's sync status, keeps
// the previous products and apps of an account that fails (a time-out or a status that cannot
// be written counts as failing) and the previous products of the parts of an account that could
// not be read (a partial sync), and writes the store's products and apps back to the cache.
// It never fails: an unexpected failure (the statuses or the cache cannot be read or written)
// gives success false without issues and leaves the catalogue as it was.
//
// Refreshes of one store run one at a time, each from the catalogue as the one before left it;
// the other store's products are taken as they are when a refresh ends, so syncs of the two
// stores never undo each other.
class PricingEntitiesController : public AsyncStateController<std::vector<PricingEntity>> {
public:
    // None is owned; each must outlive the controller.
    struct Sources {
        LocalDatabaseApi& database;
        const ConnectionsController& connections;
        AppMetadataNotifier& metadata;
        AppleCatalogueSource& apple;
        GoogleClient& google;
        Sleeper& sleeper;
        const Clock& now;
    };

    static constexpr std::chrono::milliseconds kAppleFetchLimit{180'000};
    static constexpr std::chrono::milliseconds kGoogleFetchLimit{45'000};

    explicit PricingEntitiesController(Sources sources, QObject* parent = nullptr);

    // Seeds the catalogue and the app metadata from the cache.
    [[nodiscard]] QCoro::Task<> load() override;

    // Syncs the store's connected accounts, or only the account whose id is `connectionId`
    // (trimmed) when one is given. A refresh of the same store and account (or of all accounts)
    // still running is joined instead of started again.
    [[nodiscard]] QCoro::Task<RefreshStatus> refresh(StorePlatform platform,
                                                     std::optional<std::string> connectionId = std::nullopt);

private:
    // What one account's fetch gives, before it is taken into the catalogue.
    struct AccountCatalogue {
        std::vector<PricingEntity> products;
        AppMetadataMap metadata;
        ConnectionSyncStatus status;
        std::vector<SafeError> errors;
        bool good = false;
    };

    [[nodiscard]] QCoro::Task<RefreshStatus> sync(StorePlatform platform, std::optional<std::string> connectionId);
    // `previous` is the account's catalogue before this sync: it stands in for the parts of apps
    // that could not be read.
    [[nodiscard]] QCoro::Task<AccountCatalogue> fetchApple(AppConnection account, ConnectionSyncStatus attempt,
                                                           std::vector<PricingEntity> previous);
    [[nodiscard]] QCoro::Task<AccountCatalogue> fetchGoogle(AppConnection account, ConnectionSyncStatus attempt);
    // Stores the account's previous status (or a fresh one) with this attempt's time.
    [[nodiscard]] ConnectionSyncStatus recordAttempt(const AppConnection& account);
    // Stores the failure in the account's status; gives it as a user-safe error.
    [[nodiscard]] SafeError recordFailure(const ConnectionSyncStatus& attempt, const std::exception_ptr& failure);
    // Writes the store's products and apps to the cache, then shows them.
    void finish(StorePlatform platform, const std::vector<PricingEntity>& products, const AppMetadataMap& metadata);
    // The catalogue as it is now: the state's data, or nothing.
    [[nodiscard]] std::vector<PricingEntity> currentCatalogue() const;

    Sources sources_;
    InFlight<std::string, RefreshStatus> inFlight_;
    std::map<StorePlatform, TurnQueue> turns_;
    Liveness liveness_{"PricingEntitiesController"};  // last, so that it dies first
};

}  // namespace ferrolin
