/*
 * The controller pages the change history out of the local database. load() publishes loading and
 * then the first page, loadMore() appends the next page at an offset equal to the entries already
 * shown, and addEntry() and removeEntry() write first and then start again from the first page.
 * readPage() asks for one row more than a page and sets hasMore_ from that extra row; loadMore()
 * checks it together with isLoadingMore_. The free functions gather the tables used to name
 * entries: the shipped assets, then whatever catalogue, connections and app metadata the scope
 * holds at the time of the call.
 */
#include "state/audit_log_controller.h"

#include <iterator>

#include "data/local_assets/local_asset_repository.h"
#include "data/local_db/local_database_api.h"
#include "state/app_metadata_notifier.h"
#include "state/app_scope.h"
#include "state/connections_controller.h"
#include "state/pricing_entities_controller.h"

namespace ferrolin {

namespace {

constexpr const char* kAuditTerritoriesAsset = "assets/data/apple_territories.json";

template <typename T>
std::vector<T> loadedOrNone(const AsyncValue<std::vector<T>>& state)
{
    // valueOrNull() also returns the list a provider keeps while reloading, so a reloading
    // catalogue still adds its previous entries; a bare loading state or an error adds none.
    const std::vector<T>* loaded = state.valueOrNull();
    return loaded != nullptr ? *loaded : std::vector<T>{};
}

using AuditLogValue = AsyncValue<std::vector<AuditLogEntry>>;

}  // namespace

AuditLogController::AuditLogController(LocalDatabaseApi& database, QObject* parent)
    : AsyncStateController("AuditLogController", parent)
    , database_(database)
{ }

std::vector<AuditLogEntry> AuditLogController::readPage(int offset)
{
    // One row beyond the page tells whether more exist. For example, 101 rows back means there is
    // more, and the extra row is cut off; 100 or fewer rows means this is the last page.
    std::vector<AuditLogEntry> page = database_.loadAuditLogs(kPageSize + 1, offset);
    hasMore_ = page.size() > static_cast<std::size_t>(kPageSize);
    if (hasMore_) {
        page.resize(kPageSize);
    }
    return page;
}

std::vector<AuditLogTally> AuditLogController::tally(const AuditLogCountQuery& query)
{
    return database_.tallyAuditLogs(query);
}

QCoro::Task<> AuditLogController::load()
{
    setState(AuditLogValue::loading());
    publishRead([this] { return readPage(0); });
    co_return;
}

QCoro::Task<> AuditLogController::loadMore()
{
    const std::vector<AuditLogEntry>* loaded = state().dataOrNull();
    if (loaded == nullptr || !hasMore_ || isLoadingMore_) {
        co_return;
    }
    // A copy, because the published state is const; each list published after it is therefore a
    // new value.
    std::vector<AuditLogEntry> entries = *loaded;
    isLoadingMore_ = true;
    setState(AuditLogValue::data(entries));
    try {
        // The offset is the count already loaded. For example, with 200 entries shown, the read
        // starts at row 200.
        std::vector<AuditLogEntry> page = readPage(static_cast<int>(entries.size()));
        entries.insert(entries.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
        // The flag is cleared before the publish, so the same change that carries the new pages
        // also shows that loading has ended.
        isLoadingMore_ = false;
        setState(AuditLogValue::data(std::move(entries)));
    } catch (...) {
        // The pages already read stay as they were; only the caller hears of the failure.
        isLoadingMore_ = false;
        setState(AuditLogValue::data(std::move(entries)));
        throw;
    }
}

QCoro::Task<> AuditLogController::addEntry(AuditLogEntry entry)
{
    database_.saveAuditLog(entry);
    co_await load();
}

QCoro::Task<> AuditLogController::removeEntry(std::string id)
{
    database_.deleteAuditLog(id);
    co_await load();
}

AuditLookupSources auditAssetSources(AppScope& scope, const MessageTranslator& translate)
{
    AuditLookupSources sources;
    sources.unknownAccountLabel = translate("feature_ux.audit.labels.unknown_account", {});
    try {
        // Each table is read in its own try, so a table that cannot be read leaves only its own
        // field empty and the others are still filled.
        sources.territoryNames = auditTerritoryNames(scope.assets().loadString(kAuditTerritoriesAsset));
    } catch (const std::exception&) { }
    LocalAssetRepository& assets = scope.assetRepositoryProvider();
    try {
        sources.pppIndex = assets.loadPppIndex();
    } catch (const std::exception&) { }
    try {
        sources.currencyByIso3
            = auditCurrencyByIso3(assets.loadAppleTerritoriesFor(EntityType::subscription),
                                  assets.loadAppleTerritoriesFor(EntityType::nonRenewingSubscription));
    } catch (const std::exception&) { }
    return sources;
}

AuditLookup auditLookupOf(AppScope& scope, AuditLookupSources assets)
{
    std::vector<PricingEntity> catalogue = loadedOrNone(scope.pricingEntitiesProvider().state());
    assets.entities.insert(assets.entities.end(), std::make_move_iterator(catalogue.begin()),
                           std::make_move_iterator(catalogue.end()));
    assets.connections = loadedOrNone(scope.connectionsProvider().state());
    assets.appMetadata = scope.appMetadataProvider().get().values();
    return AuditLookup(std::move(assets));
}

}  // namespace ferrolin
