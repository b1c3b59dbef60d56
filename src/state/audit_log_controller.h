#pragma once

#include <vector>

#include "models/audit_log_entry.h"
#include "models/audit_log_tally.h"
#include "state/async_state_controller.h"

namespace ferrolin {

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

}  // namespace ferrolin
