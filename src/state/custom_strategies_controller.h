#pragma once

#include <string>
#include <vector>

#include "models/custom_strategy.h"
#include "state/async_state_controller.h"

namespace ferrolin {

class LocalDatabaseApi;

// The user's custom strategies, newest created first, as the database holds them. Every write
// goes to the database first and then reads the list again; nothing is patched in memory.
class CustomStrategiesController : public AsyncStateController<std::vector<CustomStrategy>> {
public:
    // The database is not owned and must outlive the controller.
    explicit CustomStrategiesController(LocalDatabaseApi& database, QObject* parent = nullptr);

    // Loading (without the list shown before), then the stored list, or the read's error.
    [[nodiscard]] QCoro::Task<> load() override;
    // Stores the strategy (replacing one with its id) and reloads. A failed write reaches the
    // caller and leaves the state as it was.
    [[nodiscard]] QCoro::Task<> upsert(CustomStrategy strategy);
    // Deletes the strategy with this id and reloads; a failed delete reaches the caller.
    [[nodiscard]] QCoro::Task<> deleteById(std::string id);

private:
    LocalDatabaseApi& database_;
};

}  // namespace ferrolin
