/*
 * Shows one watched competitor app, given by its id, by joining three sources: the shared watch
 * list for the item, and family handles for that id's stored snapshots and snapshot changes. A
 * change in any source is passed on as changed(). Each list change also tries to record that the
 * user viewed the item, which happens at most once and only after the list holds the item. body()
 * picks the page state from whether the item is found and how far the snapshots have loaded;
 * refresh and saveCountries act only on a found item and go through the watch list controller.
 */
#include "state/competitor/competitor_watch_detail_controller.h"

#include "foundation/clock.h"
#include "logic/competitor/competitor_screen_rules.h"
#include "state/app_scope.h"
#include "state/competitor_watch_controller.h"
#include "state/watch.h"

namespace ferrolin {

CompetitorWatchDetailController::CompetitorWatchDetailController(AppScope& scope, std::string id, QObject* parent)
    : Observable(parent)
    , scope_(scope)
    , id_(std::move(id))
    , list_(scope.competitorWatchItemsProvider())
    , snapshots_(scope.competitorSnapshotsProvider().watch(id_))
    , changes_(scope.competitorSnapshotChangesProvider().watch(id_))
{
    // The list may load after construction, so each list change retries the one-time view record.
    watch(list_, this, [this] {
        markViewedOnce();
        emit changed();
    });
    watch(*snapshots_, this, [this] { emit changed(); });
    watch(changes_->value(), this, [this] { emit changed(); });
    // Covers a list that already holds the item when the page opens.
    markViewedOnce();
}

std::optional<CompetitorWatchItem> CompetitorWatchDetailController::item() const
{
    // No loaded list means no item; otherwise the first item with the id wins.
    if (const std::vector<CompetitorWatchItem>* items = list_.state().valueOrNull()) {
        for (const CompetitorWatchItem& candidate : *items) {
            if (candidate.id == id_) {
                return candidate;
            }
        }
    }
    return std::nullopt;
}

CompetitorWatchDetailController::Body CompetitorWatchDetailController::body() const
{
    const AsyncValue<std::vector<CompetitorSnapshot>>& stored = snapshots_->value();
    // Without the item the page is a skeleton while either source still loads, else empty; e.g. a
    // loaded list lacking the id with loaded snapshots gives empty.
    if (!item()) {
        // A list still loading has not said yet whether it holds the item.
        const bool listLoading = list_.state().isLoading() && list_.state().valueOrNull() == nullptr;
        return stored.isLoading() || listLoading ? Body::skeleton : Body::empty;
    }
    // An error is checked before data, so a failed read shows the error body.
    if (stored.hasError()) {
        return Body::error;
    }
    return stored.hasData() ? Body::content : Body::skeleton;
}

std::vector<CompetitorSnapshot> CompetitorWatchDetailController::snapshots() const
{
    const std::vector<CompetitorSnapshot>* stored = snapshots_->value().dataOrNull();
    // A copy, or an empty list while the snapshots have no data.
    return stored == nullptr ? std::vector<CompetitorSnapshot>{} : *stored;
}

std::vector<CompetitorSnapshotChange> CompetitorWatchDetailController::changes() const
{
    const std::vector<CompetitorSnapshotChange>* found = changes_->value().value().valueOrNull();
    return found == nullptr ? std::vector<CompetitorSnapshotChange>{} : *found;
}

bool CompetitorWatchDetailController::isRefreshing() const
{
    return list_.isRefreshing(id_);
}

bool CompetitorWatchDetailController::canRefresh() const
{
    const std::optional<CompetitorWatchItem> shown = item();
    // Needs the item and the rule's verdict given whether a refresh is already running.
    return shown && canRefreshWatchItem(*shown, isRefreshing());
}

void CompetitorWatchDetailController::retry()
{
    // Only the snapshots are read again; the changes handle is left as it is.
    snapshots_->invalidate();
}

QCoro::Task<> CompetitorWatchDetailController::refresh()
{
    // Checked again when called, since the list or a running refresh may have changed since the
    // page was drawn.
    if (std::optional<CompetitorWatchItem> shown = item(); shown && canRefresh()) {
        co_await list_.refreshNow(std::move(*shown));
    }
}

QCoro::Task<> CompetitorWatchDetailController::saveCountries(std::string typed)
{
    if (std::optional<CompetitorWatchItem> shown = item()) {
        std::vector<std::string> codes = splitCountryInput(typed);
        co_await list_.updateCountries(std::move(*shown), std::move(codes));
    }
}

void CompetitorWatchDetailController::markViewedOnce()
{
    // Only once the list holds the item: before that there is nothing to record it on.
    if (markedViewed_ || !item()) {
        return;
    }
    // Set before the write starts, so list changes arriving during it do not start a second one.
    markedViewed_ = true;
    // Runs detached, stamped with the competitor now-provider's time.
    spawn(this, list_.markViewed(id_, scope_.competitorNowProvider().now()), "CompetitorWatchDetail.markViewed");
}

}  // namespace ferrolin
