/*
 * Keeps the custom strategies list in step with the database. Each write runs on the database
 * first and then awaits load(), so after a successful write the state is a fresh read of the whole
 * list, and a write that throws skips the reload.
 */
#include "state/custom_strategies_controller.h"

#include "data/local_db/local_database_api.h"

namespace ferrolin {

namespace {

using StrategiesValue = AsyncValue<std::vector<CustomStrategy>>;

}  // namespace

CustomStrategiesController::CustomStrategiesController(LocalDatabaseApi& database, QObject* parent)
    : AsyncStateController("CustomStrategiesController", parent)
    , database_(database)
{ }

QCoro::Task<> CustomStrategiesController::load()
{
    setState(StrategiesValue::loading());
    publishRead([this] { return database_.loadCustomStrategies(); });
    co_return;
}

QCoro::Task<> CustomStrategiesController::upsert(CustomStrategy strategy)
{
    database_.upsertCustomStrategy(strategy);
    co_await load();
}

QCoro::Task<> CustomStrategiesController::deleteById(std::string id)
{
    database_.deleteCustomStrategy(id);
    co_await load();
}

}  // namespace ferrolin
