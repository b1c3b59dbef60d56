#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "foundation/date_time.h"
#include "models/competitor_price_result.h"
#include "models/competitor_watch_item.h"
#include "state/async_state_controller.h"
#include "state/competitor_snapshot_providers.h"

namespace ferrolin {

class Clock;
class CompetitorStoreAdapter;
class LocalDatabaseApi;

// The competitor watch list, newest created first, and the checks that store each watched app's
// prices as its price history. Every write goes to the database, then the list is read again
// and the dashboard's snapshot is discarded (it shows watched apps).
class CompetitorWatchController : public AsyncStateController<std::vector<CompetitorWatchItem>> {
public:
    // History older than this is cleaned up after each check (the newest complete observation of
    // every market, product and currency always stays).
    static constexpr std::int64_t kHistoryRetentionSeconds = 365LL * 24 * 60 * 60;

    struct Sources {
        LocalDatabaseApi& database;
        CompetitorStoreAdapter& adapter;
        const Clock& now;
        // The histories a check or a removal makes stale.
        CompetitorSnapshotsFamily& snapshots;
        // The App Store's storefronts (appStoreStorefronts): the only markets a watch tracks.
        std::vector<std::string> storefronts;
    };

    // Everything in `sources` is not owned and must outlive the controller.
    explicit CompetitorWatchController(Sources sources, QObject* parent = nullptr);

    // Reads the list; a failed read becomes the error state. Sets no loading state on the way,
    // so the list stays on screen while it is read again. Each item's markets read as the
    // storefronts among those stored: a watch stored with every ISO region tracks, checks and
    // shows only the markets a price can come from, and is stored so at its next write.
    [[nodiscard]] QCoro::Task<> load() override;
    [[nodiscard]] QCoro::Task<> reload() { return load(); }

    // Whether a check of the item runs.
    [[nodiscard]] bool isRefreshing(const std::string& id) const { return refreshing_.contains(id); }

    // Watches the app a lookup found (replacing an item of the same app).
    [[nodiscard]] QCoro::Task<> addFromResult(CompetitorPriceResult result);
    // Replaces the item's markets with the storefronts among `codes`; with none, does nothing.
    [[nodiscard]] QCoro::Task<> updateCountries(CompetitorWatchItem item, std::vector<std::string> codes);
    // Checks the item's prices now and stores them as its history. Does nothing for an item
    // being checked already or one that is not an App Store item. A failure reaches the caller
    // after the item stopped refreshing and the list was read again; a failed fetch stores no
    // observation and leaves the item's status as it was.
    [[nodiscard]] QCoro::Task<> refreshNow(CompetitorWatchItem item);
    // Records that the user opened the item; an unknown id does nothing.
    [[nodiscard]] QCoro::Task<> markViewed(std::string id, DateTime time);
    [[nodiscard]] QCoro::Task<> remove(std::string id);

private:
    // The check's database writes, after the fetch.
    [[nodiscard]] QCoro::Task<> fetchAndStore(const CompetitorWatchItem& item);
    void invalidateHistory(const std::string& id);
    [[nodiscard]] QCoro::Task<> reloadAfterWrite();

    Sources sources_;
    std::set<std::string> refreshing_;
};

}  // namespace ferrolin
