#include "state/audit_log_controller.h"

#include "data/local_db/local_database_api.h"

namespace ferrolin {

namespace {

using AuditLogValue = AsyncValue<std::vector<AuditLogEntry>>;

}  // namespace

AuditLogController::AuditLogController(LocalDatabaseApi& database, QObject* parent)
    : AsyncStateController("AuditLogController", parent)
    , database_(database)
{ }

std::vector<AuditLogEntry> AuditLogController::readPage(int offset)
{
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
    std::vector<AuditLogEntry> entries = *loaded;
    isLoadingMore_ = true;
    setState(AuditLogValue::data(entries));
    try {
        std::vector<AuditLogEntry> page = readPage(static_cast<int>(entries.size()));
        entries.insert(entries.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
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

}  // namespace ferrolin
