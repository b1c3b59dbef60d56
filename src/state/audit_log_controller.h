#pragma once

#include <vector>

#include "logic/change_history/audit_lookup.h"
#include "logic/message_translator.h"
#include "models/audit_log_entry.h"
#include "models/audit_log_tally.h"
#include "state/async_state_controller.h"

namespace ferrolin {

class AppScope;
class LocalDatabaseApi;

// The change history, newest first, read a page of 100 at a time. load() starts again at the
// first page; loadMore() appends the next one. Each published list is a new value.
class AuditLogController : public AsyncStateController<std::vector<AuditLogEntry>> {
public:
    static constexpr int kPageSize = 100;

    // The database is not owned and must outlive the controller.
    explicit AuditLogController(LocalDatabaseApi& database, QObject* parent = nullptr);

    // Whether the database holds entries beyond those loaded.
    [[nodiscard]] bool hasMore() const { return hasMore_; }
    // Whether loadMore() is reading a page; the list is republished when it starts, so that
    // watchers rebuild and can show it.
    [[nodiscard]] bool isLoadingMore() const { return isLoadingMore_; }

    // Loading, then the first page, or the read's error.
    [[nodiscard]] QCoro::Task<> load() override;
    // The stored entries the query takes in, loaded or not, tallied by the database. A failed
    // read throws.
    [[nodiscard]] std::vector<AuditLogTally> tally(const AuditLogCountQuery& query);
    // Appends the next page. Does nothing unless the state has data, hasMore() is true and no
    // page is being read. A failed read keeps the loaded pages and throws to the caller;
    // isLoadingMore() is false again at the end in every case.
    [[nodiscard]] QCoro::Task<> loadMore();
    // Saves the entry and goes back to the first page, where the entry shows at the top. A
    // failed save reaches the caller and nothing is reloaded.
    [[nodiscard]] QCoro::Task<> addEntry(AuditLogEntry entry);
    // Deletes the entry and goes back to the first page. A failed delete reaches the caller.
    [[nodiscard]] QCoro::Task<> removeEntry(std::string id);

private:
    // A page of up to kPageSize entries from `offset`; sets hasMore_ from one extra row read.
    [[nodiscard]] std::vector<AuditLogEntry> readPage(int offset);

    LocalDatabaseApi& database_;
    bool hasMore_ = false;
    bool isLoadingMore_ = false;
};

// What the change history names its entries' territories by: the shipped territory names,
// currencies and index values, and the label of an entry whose account cannot be told in the
// caller's words. The tables ship with the application: one that cannot be read only costs names,
// currencies and index values, which then fall back to codes. Read once per screen.
[[nodiscard]] AuditLookupSources auditAssetSources(AppScope& scope, const MessageTranslator& translate);
// The lookup of the change history's screens and files: `assets` with the catalogue, the
// accounts and the apps the scope holds now (none of what is not loaded yet). Products `assets`
// already holds come before the catalogue's, so that one the caller has at hand names its lines.
[[nodiscard]] AuditLookup auditLookupOf(AppScope& scope, AuditLookupSources assets);

}  // namespace ferrolin
