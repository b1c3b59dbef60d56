// Custom strategies: the user's factor tables, one factor row per alpha-3 code.

#include <SQLiteCpp/SQLiteCpp.h>

#include "data/local_db/local_database.h"
#include "data/local_db/sql_values.h"
#include "foundation/text.h"

namespace ferrolin {
namespace {

// Newest strategy first. queryRows has no skipping, so one unreadable row fails the whole load.
const std::string kSelectStrategies
    = "SELECT id, name, created_at, updated_at FROM custom_strategies ORDER BY created_at DESC";

// Updated in place: replacing the row would cascade to its factor rows mid-save.
const std::string kUpsertStrategy = upsertSql("custom_strategies", {"id", "name", "created_at", "updated_at"}, "id");

// All ids travel in the one parameter as a JSON array, so a load takes a single query however many
// strategies there are.
const std::string kSelectFactors = "SELECT strategy_id, iso3, factor FROM custom_strategy_factors "
                                   "WHERE strategy_id IN (SELECT value FROM json_each(?))";

// Keys that differ only in case or blanks meet on the primary key, and the later one wins.
const std::string kSaveFactor
    = "INSERT OR REPLACE INTO custom_strategy_factors (strategy_id, iso3, factor) VALUES (?, ?, ?)";

// Factors stay empty here; loadCustomStrategies fills them from a second query.
CustomStrategy strategyFromRow(const SQLite::Statement& row)
{
    CustomStrategy strategy{
        .id = requireText(row.getColumn(0)),
        .name = requireText(row.getColumn(1)),
        .factors = {},
        .createdAt = requireTime(row.getColumn(2)),
    };
    // Rows from before the column was filled have no update time; they read as updated now.
    const SQLite::Column updated = row.getColumn(3);
    // A NULL update time becomes the current time at each load, so it is not stable between loads.
    strategy.updatedAt = updated.isNull() ? DateTime::nowUtc().toLocal() : requireTime(updated);
    return strategy;
}

std::map<std::string, std::map<std::string, double>> loadFactors(SQLite::Database& db,
                                                                 const std::vector<std::string>& strategyIds)
{
    std::map<std::string, std::map<std::string, double>> factors;
    SQLite::Statement query(db, kSelectFactors);
    bindAll(query, textListParameter(strategyIds));
    while (query.executeStep()) {
        // Codes are upper-cased on read. If two stored codes upper-case to the same key,
        // insert_or_assign keeps the later row, and the query has no ORDER BY to fix which row
        // that is.
        factors[requireText(query.getColumn(0))].insert_or_assign(toUpperAscii(requireText(query.getColumn(1))),
                                                                  requireReal(query.getColumn(2)));
    }
    return factors;
}

}  // namespace

std::vector<CustomStrategy> LocalDatabase::loadCustomStrategies()
{
    SQLite::Database& database = db();
    std::vector<CustomStrategy> strategies = queryRows(database, kSelectStrategies, strategyFromRow);
    // No strategies means no ids, so the factor query is skipped.
    if (strategies.empty()) {
        return strategies;
    }
    std::vector<std::string> ids;
    for (const CustomStrategy& strategy : strategies) {
        ids.push_back(strategy.id);
    }
    std::map<std::string, std::map<std::string, double>> factors = loadFactors(database, ids);
    for (CustomStrategy& strategy : strategies) {
        // A strategy with no factor rows keeps its empty map.
        if (auto found = factors.find(strategy.id); found != factors.end()) {
            strategy.factors = found->second;
        }
    }
    return strategies;
}

void LocalDatabase::upsertCustomStrategy(const CustomStrategy& strategy)
{
    const ChangeAnnouncement announced(*this, {DatabaseTable::customStrategies});
    // Every factor is checked before the transaction starts, so a NaN or infinity throws
    // ArgumentError before any row is touched.
    for (const auto& [iso3, factor] : strategy.factors) {
        requireFinite("factor", factor);
    }
    SQLite::Database& database = db();
    // If any statement throws before commit, the SQLiteCpp Transaction rolls back on destruction,
    // and the strategy and its old factors stay as they were.
    SQLite::Transaction transaction(database);
    execute(database, kUpsertStrategy, strategy.id, strategy.name, toUtcIsoString(strategy.createdAt),
            toUtcIsoString(strategy.updatedAt));
    // Every factor row is deleted and written again, so a code removed from the map also
    // disappears from storage.
    execute(database, "DELETE FROM custom_strategy_factors WHERE strategy_id = ?", strategy.id);
    // Prepared once and reset after each row by executePrepared.
    SQLite::Statement insert(database, kSaveFactor);
    for (const auto& [iso3, factor] : strategy.factors) {
        // Keys are upper-cased and trimmed, so " aut" and "AUT" both land on AUT, and the one
        // iterated later overwrites the other.
        executePrepared(insert, strategy.id, upperTrimmed(iso3), factor);
    }
    transaction.commit();
}

void LocalDatabase::deleteCustomStrategy(const std::string& id)
{
    const ChangeAnnouncement announced(*this, {DatabaseTable::customStrategies});
    SQLite::Database& database = db();
    SQLite::Transaction transaction(database);
    // Factors go first, in the same transaction as the strategy row, so a failure of either delete
    // leaves both tables unchanged.
    execute(database, "DELETE FROM custom_strategy_factors WHERE strategy_id = ?", id);
    execute(database, "DELETE FROM custom_strategies WHERE id = ?", id);
    transaction.commit();
}

}  // namespace ferrolin
