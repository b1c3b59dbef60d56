/*
 * Makes a write to a watched table queue one reload of its reader. reloadOnWrite creates a
 * TableWatch as a QObject child of the context. The watch adds a database change listener when
 * built and removes it when destroyed, so the subscription ends with the context. A write to a
 * watched table sets scheduled_ and queues a single reload through afterFrame, and any further
 * writes before that turn are covered by the same reload.
 */
#include "state/table_watch.h"

#include <QObject>
#include <algorithm>

#include "data/local_db/local_database_api.h"
#include "state/watch.h"

namespace ferrolin {

namespace {

// Lives as a child of the reader, so the listener goes with it.
class TableWatch : public QObject {
public:
    TableWatch(LocalDatabaseApi& database, std::vector<DatabaseTable> tables, QObject* context,
               std::function<void()> reload)
        : QObject(context)
        , database_(database)
        , tables_(std::move(tables))
        , reload_(std::move(reload))
        , listener_(database_.addChangeListener([this](DatabaseTable table) { didWrite(table); }))
    { }
    ~TableWatch() override { database_.removeChangeListener(listener_); }
    TableWatch(const TableWatch&) = delete;
    TableWatch& operator=(const TableWatch&) = delete;

private:
    void didWrite(DatabaseTable table)
    {
        if (scheduled_ || std::find(tables_.begin(), tables_.end(), table) == tables_.end()) {
            return;
        }
        scheduled_ = true;
        afterFrame(this, [this] {
            // Cleared before the reload runs, so a write the reload itself makes queues another
            // reload instead of being absorbed.
            scheduled_ = false;
            reload_();
        });
    }

    LocalDatabaseApi& database_;
    std::vector<DatabaseTable> tables_;
    std::function<void()> reload_;
    int listener_;
    bool scheduled_ = false;
};

}  // namespace

void reloadOnWrite(LocalDatabaseApi& database, std::vector<DatabaseTable> tables, QObject* context,
                   std::function<void()> reload)
{
    new TableWatch(database, std::move(tables), context, std::move(reload));
}

}  // namespace ferrolin
