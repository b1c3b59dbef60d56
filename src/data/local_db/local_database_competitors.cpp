// The competitor watch list of LocalDatabase: watched apps and their price observations.

#include <algorithm>
#include <set>

#include <SQLiteCpp/SQLiteCpp.h>

#include "data/local_db/local_database.h"
#include "data/local_db/readable_rows.h"
#include "data/local_db/sql_values.h"
#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/text.h"
#include "models/normalized_codes.h"

namespace ferrolin {
namespace {

// Upper bound for the limit of loadCompetitorSnapshots: a requested 0 reads one row and 10000
// reads 5000.
constexpr int kMaxSnapshotPage = 5000;
// Observations kept per watch item beyond the newest complete one of each group.
constexpr std::size_t kMaxSnapshotsPerItem = 5000;
// Table names paired with readIssues_ when rows are read, so issues are recorded against the table
// they came from.
const std::string kWatchItemsTable = "competitor_watch_items";
const std::string kSnapshotsTable = "competitor_price_snapshots";

// A NULL flag reads as set, the default of these columns.
bool oneOrNull(const SQLite::Column& column)
{
    // Any non-NULL value is decided by isOne.
    return column.isNull() || isOne(column);
}

// ---- competitor_watch_items ----------------------------------------------------------------

const std::string kSelectWatchItems
    = "SELECT id, platform, store_app_id, display_name, enabled, country_codes_json, "
      "fetch_app_prices, fetch_iap_prices, created_at, last_checked_at, last_viewed_at, "
      "last_status, last_error_code FROM competitor_watch_items ORDER BY created_at DESC";

// Keyed on id; the values bind in the order of this column list, which upsertCompetitorWatchItem
// follows.
const std::string kUpsertWatchItem = upsertSql(
    kWatchItemsTable,
    {"id", "platform", "store_app_id", "display_name", "enabled", "country_codes_json", "fetch_app_prices",
     "fetch_iap_prices", "created_at", "last_checked_at", "last_viewed_at", "last_status", "last_error_code"},
    "id");

// One app is watched at most once: another row for the same store app gives way, together
// with its observations, before the item's own row is written.
const std::string kDeleteOtherWatchItemsOfApp
    = "DELETE FROM competitor_watch_items WHERE platform = ? AND store_app_id = ? AND id <> ?";

// A status name that names no status reads as absent; the row stays readable.
std::optional<CompetitorFetchStatus> lastStatusColumn(const SQLite::Column& column)
{
    // NULL or a non-text value gives none, as does text that names no status.
    if (!column.isText()) {
        return std::nullopt;
    }
    return enumFromNameOrNone(kCompetitorFetchStatusNames, column.getString());
}

// The sink is unused: these rows have no schema column to check, and bad required values throw
// from the require helpers.
std::optional<CompetitorWatchItem> watchItemFromRow(const SQLite::Statement& row, const ReadIssueSink& /*sink*/)
{
    return CompetitorWatchItem{
        .id = requireText(row.getColumn(0)),
        .platform = competitorSourcePlatformFromName(requireText(row.getColumn(1))),
        .externalAppId = requireText(row.getColumn(2)),
        .displayName = optionalText(row.getColumn(3)),
        .enabled = oneOrNull(row.getColumn(4)),
        .countryCodes = requireTextList(row.getColumn(5)),
        .includeAppPrice = oneOrNull(row.getColumn(6)),
        .includeIapPrices = oneOrNull(row.getColumn(7)),
        .createdAt = requireTime(row.getColumn(8)).toUtc(),
        .lastCheckedAt = parseDbDate(row.getColumn(9)),
        .lastViewedAt = parseDbDate(row.getColumn(10)),
        .lastStatus = lastStatusColumn(row.getColumn(11)),
        .lastErrorCode = optionalText(row.getColumn(12)),
    };
}

// ---- competitor_price_snapshots ------------------------------------------------------------

const std::string kInsertSnapshot
    = "INSERT OR REPLACE INTO competitor_price_snapshots (id, watch_id, country_code, product_key, "
      "product_name, product_type, price_amount, currency_code, formatted_price, fetch_status, "
      "source, fetched_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// fetched_at is always written as UTC text, so sorting the text follows time.
const std::string kSelectSnapshots
    = "SELECT id, watch_id, country_code, product_key, product_name, product_type, price_amount, "
      "currency_code, formatted_price, fetch_status, source, fetched_at "
      "FROM competitor_price_snapshots WHERE watch_id = ? ORDER BY fetched_at DESC LIMIT ?";

// Reads by column index following kSelectSnapshots, so fetchedAt comes from column 11 and status
// from column 9.
std::optional<CompetitorSnapshot> snapshotFromRow(const SQLite::Statement& row, const ReadIssueSink& /*sink*/)
{
    return CompetitorSnapshot{
        .id = requireText(row.getColumn(0)),
        .watchItemId = requireText(row.getColumn(1)),
        .countryCode = requireText(row.getColumn(2)),
        .productKey = requireText(row.getColumn(3)),
        .productName = optionalText(row.getColumn(4)),
        .productType = competitorProductTypeFromName(requireText(row.getColumn(5))),
        .priceAmount = optionalReal(row.getColumn(6)),
        .currencyCode = optionalText(row.getColumn(7)),
        .formattedPrice = optionalText(row.getColumn(8)),
        .fetchedAt = requireTime(row.getColumn(11)).toUtc(),
        .status = competitorFetchStatusFromName(requireText(row.getColumn(9))),
        .source = requireText(row.getColumn(10)),
    };
}

// The newest complete observation of every product, market and currency of one watch item
// (all of them when several tie); a NULL currency groups with the empty one.
const std::string kSelectProtectedSnapshotIds = "SELECT s.id FROM competitor_price_snapshots s WHERE s.watch_id = ? "
                                                "AND s.fetch_status = 'complete' AND s.fetched_at = ("
                                                "SELECT MAX(t.fetched_at) FROM competitor_price_snapshots t "
                                                "WHERE t.watch_id = s.watch_id AND t.country_code = s.country_code "
                                                "AND t.product_key = s.product_key "
                                                "AND COALESCE(t.currency_code, '') = COALESCE(s.currency_code, '') "
                                                "AND t.fetch_status = 'complete')";

// Newest first, so the position of a row in this list is its recency rank, which
// cleanupWatchItemSnapshots compares with kMaxSnapshotsPerItem.
const std::string kSelectSnapshotAges = "SELECT id, fetched_at FROM competitor_price_snapshots WHERE watch_id = ? "
                                        "ORDER BY fetched_at DESC";

// One snapshot row's id with its raw fetched_at text, parsed only when the row is checked against
// olderThan.
struct SnapshotAge {
    std::string id;
    std::string fetchedAt;
};

// Turns stored fetched_at text into a DateTime; text that does not parse throws FormatError naming
// the column and the text.
DateTime storedFetchTime(const std::string& text)
{
    const std::optional<DateTime> time = DateTime::parse(text);
    if (!time) {
        throw FormatError("Invalid date in column \"fetched_at\": " + text);
    }
    return *time;
}

// Deletes, row by row, what one watch item keeps no longer; returns the number deleted.
int cleanupWatchItemSnapshots(SQLite::Database& db, const std::string& watchId, const DateTime& olderThan)
{
    const std::vector<std::string> protectedList = queryRows(
        db, kSelectProtectedSnapshotIds, [](const SQLite::Statement& row) { return requireText(row.getColumn(0)); },
        watchId);
    // Held in a set so each row's protection check is a lookup rather than a scan of the list.
    const std::set<std::string> protectedIds(protectedList.begin(), protectedList.end());
    // Read first, delete after: a statement must not step over rows that are being deleted.
    const std::vector<SnapshotAge> ages = queryRows(
        db, kSelectSnapshotAges,
        [](const SQLite::Statement& row) {
            return SnapshotAge{requireText(row.getColumn(0)), requireText(row.getColumn(1))};
        },
        watchId);
    // Prepared once and reused for each id deleted below.
    SQLite::Statement remove(db, "DELETE FROM competitor_price_snapshots WHERE id = ?");
    int deleted = 0;
    for (std::size_t position = 0; position < ages.size(); ++position) {
        const SnapshotAge& age = ages[position];
        if (protectedIds.contains(age.id)) {
            continue;
        }
        // An unprotected row is deleted when its position is 5000 or more, or when it is older
        // than olderThan. The position counts every row, protected ones included: the 5001st
        // newest row (position 5000) goes even if recent, and a protected row stays however old it
        // is.
        if (position >= kMaxSnapshotsPerItem || storedFetchTime(age.fetchedAt) < olderThan) {
            // Adds the count executePrepared reports for this id to the total.
            deleted += executePrepared(remove, age.id);
        }
    }
    return deleted;
}

}  // namespace

// Deleting the other item of the same app and writing this one happen in one transaction: if
// either step throws, the transaction is not committed and SQLiteCpp rolls it back when it goes
// out of scope.
void LocalDatabase::upsertCompetitorWatchItem(const CompetitorWatchItem& item)
{
    // Snapshots are announced too, because the observations of a replaced item go with it.
    const ChangeAnnouncement announced(*this,
                                       {DatabaseTable::competitorWatchItems, DatabaseTable::competitorSnapshots});
    SQLite::Database& database = db();
    SQLite::Transaction transaction(database);
    const std::string platform(name(item.platform));
    // Deletes rows with the same platform and store app id but a different id, so saving an item
    // again leaves its own row and observations for the upsert below.
    execute(database, kDeleteOtherWatchItemsOfApp, platform, item.externalAppId, item.id);
    // Country codes are normalized before they are stored; a last status of none binds NULL, which
    // lastStatusColumn reads back as none.
    execute(database, kUpsertWatchItem, item.id, platform, item.externalAppId, item.displayName, item.enabled,
            compactText(Json(normalizedCodes(item.countryCodes))), item.includeAppPrice, item.includeIapPrices,
            toUtcIsoString(item.createdAt), toUtcIsoString(item.lastCheckedAt), toUtcIsoString(item.lastViewedAt),
            item.lastStatus ? std::optional<std::string>(name(*item.lastStatus)) : std::nullopt, item.lastErrorCode);
    // Without this commit both statements are rolled back when the transaction object is
    // destroyed.
    transaction.commit();
}

std::vector<CompetitorWatchItem> LocalDatabase::loadCompetitorWatchItems()
{
    return queryReadableRows(db(), kSelectWatchItems, {kWatchItemsTable, readIssues_}, watchItemFromRow);
}

void LocalDatabase::deleteCompetitorWatchItem(const std::string& id)
{
    // Snapshots are announced too, since the item's observations go with it.
    const ChangeAnnouncement announced(*this,
                                       {DatabaseTable::competitorWatchItems, DatabaseTable::competitorSnapshots});
    execute(db(), "DELETE FROM competitor_watch_items WHERE id = ?", id);
}

void LocalDatabase::saveCompetitorSnapshots(const std::vector<CompetitorSnapshot>& snapshots)
{
    // Created before the empty check, so it spans even a call that writes nothing.
    const ChangeAnnouncement announced(*this, {DatabaseTable::competitorSnapshots});
    if (snapshots.empty()) {
        return;
    }
    // Every price is checked before any row is written, so a NaN or infinite price in the last
    // snapshot stops the call with nothing stored.
    for (const CompetitorSnapshot& snapshot : snapshots) {
        requireFinite("price_amount", snapshot.priceAmount);
    }
    SQLite::Database& database = db();
    // One transaction for the whole batch, so all snapshots are written or none are.
    SQLite::Transaction transaction(database);
    SQLite::Statement insert(database, kInsertSnapshot);
    for (const CompetitorSnapshot& snapshot : snapshots) {
        // Country and currency codes are stored upper-cased, so "us" and "US" land in the same
        // group for the protection query. INSERT OR REPLACE means a snapshot with an id that
        // already exists overwrites that row.
        executePrepared(
            insert, snapshot.id, snapshot.watchItemId, toUpperAscii(snapshot.countryCode), snapshot.productKey,
            snapshot.productName, name(snapshot.productType), snapshot.priceAmount,
            snapshot.currencyCode ? std::optional<std::string>(toUpperAscii(*snapshot.currencyCode)) : std::nullopt,
            snapshot.formattedPrice, name(snapshot.status), snapshot.source, toUtcIsoString(snapshot.fetchedAt));
    }
    transaction.commit();
}

std::vector<CompetitorSnapshot> LocalDatabase::loadCompetitorSnapshots(const std::string& watchItemId, int limit)
{
    // Newest first; the limit is clamped to 1 through kMaxSnapshotPage before binding.
    return queryReadableRows(db(), kSelectSnapshots, {kSnapshotsTable, readIssues_}, snapshotFromRow, watchItemId,
                             std::clamp(limit, 1, kMaxSnapshotPage));
}

int LocalDatabase::cleanupCompetitorSnapshots(const DateTime& olderThan)
{
    // One announcement covers the cleanup of every watch item.
    const ChangeAnnouncement announced(*this, {DatabaseTable::competitorSnapshots});
    SQLite::Database& database = db();
    // Read in full before any deletion starts, so no statement steps over rows while they are
    // being deleted.
    const std::vector<std::string> watchIds
        = queryRows(database, "SELECT id FROM competitor_watch_items",
                    [](const SQLite::Statement& row) { return requireText(row.getColumn(0)); });
    int deleted = 0;
    // Each item is cleaned on its own, with its own protected set and recency ranks, and outside
    // any single transaction, so a failure partway leaves earlier items already cleaned.
    for (const std::string& watchId : watchIds) {
        deleted += cleanupWatchItemSnapshots(database, watchId, olderThan);
    }
    // The sum of the deletion counts over all watch items.
    return deleted;
}

}  // namespace ferrolin
