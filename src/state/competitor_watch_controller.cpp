/*
 * Keeps the competitor watch list as async state and runs price checks for watched apps. Each
 * mutation writes to the database and then rereads the list through load(), which filters each
 * item's country codes against the storefronts. A check fetches prices through the store adapter
 * and turns the result into snapshot rows with snapshotsOf. It then stores those rows and the
 * item's new status, prunes old history, and invalidates that item's cached history in the
 * snapshots family. refreshing_ marks items whose check is running, so a second check of the same
 * item is ignored.
 */
#include "state/competitor_watch_controller.h"

#include <algorithm>
#include <exception>

#include "data/local_db/local_database_api.h"
#include "foundation/clock.h"
#include "logic/competitor_watch_rules.h"
#include "models/competitor_snapshot.h"
#include "services/apple/competitor_store_adapter.h"

namespace ferrolin {

namespace {

using WatchList = AsyncValue<std::vector<CompetitorWatchItem>>;

// success becomes complete, partial and unsupported keep their meaning, and failed leaves the
// switch to reach the final return.
CompetitorFetchStatus itemStatus(CompetitorOverallFetchStatus status)
{
    switch (status) {
    case CompetitorOverallFetchStatus::success:
        return CompetitorFetchStatus::complete;
    case CompetitorOverallFetchStatus::partial:
        return CompetitorFetchStatus::partial;
    case CompetitorOverallFetchStatus::unsupported:
        return CompetitorFetchStatus::unsupported;
    case CompetitorOverallFetchStatus::failed:
        break;
    }
    return CompetitorFetchStatus::failed;
}

// Every observation of one check, the app's own prices first.
std::vector<CompetitorSnapshot> snapshotsOf(const CompetitorWatchItem& item, const CompetitorFetchResult& fetched)
{
    // One UTC time is shared by every row of the check, so all rows of one fetch carry the same
    // fetchedAt and the ids built from it.
    const DateTime at = fetched.fetchedAt.toUtc();
    // Fills the fields every row has; the loops below add product fields and the status.
    const auto observation = [&](std::string id, const std::string& country) {
        CompetitorSnapshot snapshot;
        snapshot.id = std::move(id);
        snapshot.watchItemId = item.id;
        snapshot.countryCode = country;
        snapshot.fetchedAt = at;
        snapshot.source = std::string(kCompetitorLookupSource);
        return snapshot;
    };
    std::vector<CompetitorSnapshot> snapshots;
    for (const CompetitorCountryResult& market : fetched.countryResults) {
        CompetitorSnapshot snapshot
            = observation(competitorAppSnapshotId(item.id, market.countryCode, at), market.countryCode);
        snapshot.productKey = std::string(kCompetitorAppProductKey);
        snapshot.productName = item.displayName;
        snapshot.productType = CompetitorProductType::app;
        // A market without a price still yields a row with the price fields left unset, and its
        // status is failed unless the market's lookup succeeded.
        if (market.price) {
            snapshot.priceAmount = market.price->price;
            snapshot.currencyCode = market.price->currency;
            snapshot.formattedPrice = market.price->formattedPrice;
        }
        snapshot.status = market.status == CompetitorCountryFetchStatus::success ? CompetitorFetchStatus::complete
                                                                                 : CompetitorFetchStatus::failed;
        snapshots.push_back(std::move(snapshot));
    }
    for (const CompetitorIapCountryResult& market : fetched.iapCountryResults) {
        // A market without purchases still stores one placeholder row so the check shows in the
        // history; only an empty-status result counts as complete, any other status is stored as
        // failed.
        if (market.items.empty()) {
            CompetitorSnapshot snapshot
                = observation(competitorEmptyIapSnapshotId(item.id, market.countryCode, at), market.countryCode);
            snapshot.productKey = std::string(kCompetitorEmptyIapProductKey);
            snapshot.productType = CompetitorProductType::inAppPurchase;
            snapshot.status = market.status == CompetitorCountryFetchStatus::empty ? CompetitorFetchStatus::complete
                                                                                   : CompetitorFetchStatus::failed;
            snapshots.push_back(std::move(snapshot));
            continue;
        }
        // Each listed purchase gets its own row keyed by its name and is marked complete, whatever
        // the market's status.
        for (const IAPItem& purchase : market.items) {
            CompetitorSnapshot snapshot = observation(
                competitorIapSnapshotId(item.id, market.countryCode, purchase.name, at), market.countryCode);
            snapshot.productKey = competitorIapProductKey(purchase.name);
            snapshot.productName = purchase.name;
            snapshot.productType = CompetitorProductType::inAppPurchase;
            snapshot.priceAmount = purchase.priceAmount;
            snapshot.currencyCode = purchase.currencyCode;
            snapshot.formattedPrice = purchase.price;
            snapshot.status = CompetitorFetchStatus::complete;
            snapshots.push_back(std::move(snapshot));
        }
    }
    return snapshots;
}

}  // namespace

CompetitorWatchController::CompetitorWatchController(Sources sources, QObject* parent)
    : AsyncStateController("CompetitorWatchController", parent)
    , sources_(std::move(sources))
{ }

QCoro::Task<> CompetitorWatchController::load()
{
    publishRead([this] {
        std::vector<CompetitorWatchItem> items = sources_.database.loadCompetitorWatchItems();
        for (CompetitorWatchItem& item : items) {
            item.countryCodes = competitorWatchCountryCodes(item.countryCodes, sources_.storefronts);
        }
        return items;
    });
    co_return;
}

QCoro::Task<> CompetitorWatchController::reloadAfterWrite()
{
    co_await load();
}

void CompetitorWatchController::invalidateHistory(const std::string& id)
{
    // find gives null when the family holds no instance for the id, and then there is no cached
    // history to reread.
    if (Computed<std::vector<CompetitorSnapshot>>* history = sources_.snapshots.find(id)) {
        history->invalidate();
    }
}

QCoro::Task<> CompetitorWatchController::addFromResult(CompetitorPriceResult result)
{
    // The item is stamped with the injected clock's time; the list is reread after the write.
    sources_.database.upsertCompetitorWatchItem(
        competitorWatchItemFromResult(result, sources_.now.now(), sources_.storefronts));
    co_await reloadAfterWrite();
}

QCoro::Task<> CompetitorWatchController::updateCountries(CompetitorWatchItem item, std::vector<std::string> codes)
{
    std::vector<std::string> countries = competitorWatchCountryCodes(codes, sources_.storefronts);
    // Empty means none of the requested codes is a storefront; the stored item is left untouched
    // rather than saved with no markets.
    if (countries.empty()) {
        co_return;
    }
    item.countryCodes = std::move(countries);
    sources_.database.upsertCompetitorWatchItem(item);
    co_await reloadAfterWrite();
}

QCoro::Task<> CompetitorWatchController::refreshNow(CompetitorWatchItem item)
{
    // Returns at once, changing nothing, for an item already being checked or one from another
    // platform.
    if (isRefreshing(item.id) || item.platform != CompetitorSourcePlatform::apple) {
        co_return;
    }
    // Taken before the first suspension: if the controller is destroyed during the fetch, the code
    // after it must not touch refreshing_ or the state.
    const Liveness::Token alive = liveness().token();
    refreshing_.insert(item.id);
    const std::vector<CompetitorWatchItem>* shown = state().valueOrNull();
    // Sets the state to data holding the shown list, or an empty list when none is loaded, for the
    // duration of the check.
    setState(WatchList::data(shown == nullptr ? std::vector<CompetitorWatchItem>{} : *shown));

    // The failure is held rather than thrown so the refreshing mark is cleared and the list reread
    // first; it is rethrown at the end.
    std::exception_ptr failure;
    try {
        co_await fetchAndStore(item);
    } catch (...) {
        failure = std::current_exception();
    }
    // After destruction nothing below may run, and a held failure is dropped with it.
    if (!alive.alive()) {
        co_return;
    }
    refreshing_.erase(item.id);
    co_await load();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<> CompetitorWatchController::fetchAndStore(const CompetitorWatchItem& item)
{
    const Liveness::Token alive = liveness().token();
    CompetitorFetchResult fetched = co_await sources_.adapter.fetch(item.externalAppId, item.countryCodes,
                                                                    item.includeAppPrice, item.includeIapPrices, {});
    // Throws when the controller died during the fetch; refreshNow catches that, and its own token
    // then stops it.
    alive.check();
    const DateTime at = fetched.fetchedAt.toUtc();
    // Nothing is written before the fetch returns, so a thrown fetch leaves the stored history and
    // status as they were.
    sources_.database.saveCompetitorSnapshots(snapshotsOf(item, fetched));

    CompetitorWatchItem checked = item;
    checked.lastCheckedAt = at;
    checked.lastStatus = itemStatus(fetched.overallStatus);
    // Any non-success status stores a code made of the prefix competitor_ and the status's name;
    // success clears the code.
    checked.lastErrorCode = fetched.overallStatus == CompetitorOverallFetchStatus::success
        ? std::nullopt
        : std::optional<std::string>("competitor_" + std::string(name(fetched.overallStatus)));
    sources_.database.upsertCompetitorWatchItem(checked);
    // kHistoryRetentionSeconds is 365 × 86,400 = 31,536,000 seconds, counted back from this
    // check's fetch time, not from the clock.
    sources_.database.cleanupCompetitorSnapshots(at.addSeconds(-kHistoryRetentionSeconds));

    // Done last so the reread history sees the rows written above.
    invalidateHistory(item.id);
}

QCoro::Task<> CompetitorWatchController::markViewed(std::string id, DateTime time)
{
    // The item comes from the loaded list, so with no list loaded the call does nothing.
    const std::vector<CompetitorWatchItem>* items = state().valueOrNull();
    if (items == nullptr) {
        co_return;
    }
    const auto found
        = std::find_if(items->begin(), items->end(), [&id](const CompetitorWatchItem& item) { return item.id == id; });
    if (found == items->end()) {
        co_return;
    }
    CompetitorWatchItem viewed = *found;
    viewed.lastViewedAt = time.toUtc();
    sources_.database.upsertCompetitorWatchItem(viewed);
    co_await reloadAfterWrite();
}

QCoro::Task<> CompetitorWatchController::remove(std::string id)
{
    // The history is invalidated after the delete, so a kept-alive instance rereads the database
    // instead of keeping its cached rows.
    sources_.database.deleteCompetitorWatchItem(id);
    invalidateHistory(id);
    co_await reloadAfterWrite();
}

}  // namespace ferrolin
