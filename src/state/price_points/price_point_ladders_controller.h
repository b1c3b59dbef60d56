#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "logic/message_translator.h"
#include "models/price_point_ladders_status.h"
#include "services/support/task_helpers.h"
#include "state/observable.h"

namespace ferrolin {

class AppleClient;
class AssetBundle;
struct AppStoreTerritory;
class Clock;
class ConnectionsController;
class LocalAssetRepository;
class ProgressService;
template <typename T>
class StateCell;

// Reads both price-point ladders of every App Store territory from the primary App Store account
// into the data folder, as one cancellable background operation, and makes every computation use
// them at once: the asset repository reloads its ladders and the ladder revision goes up. A read
// starts by itself when an App Store account is connected while the ladders in use are the
// shipped ones, and at start-up when the ladders read last are older than kMaxAgeDays. A read
// that fails, is cancelled or is incomplete writes nothing and keeps the ladders in use.
class PricePointLaddersController : public Observable {
    Q_OBJECT
public:
    static constexpr const char* kOperationId = "price_points_read";
    static constexpr int kMaxAgeDays = 30;

    struct Dependencies {
        // Made on the first read, so that a window without an App Store account builds no client.
        std::function<AppleClient&()> apple;
        LocalAssetRepository& assets;
        // Holds the territory list asset.
        const AssetBundle& bundle;
        ConnectionsController& connections;
        ProgressService& progress;
        const Clock& clock;
        // Goes up by one each time the ladders change.
        StateCell<int>& revision;
        MessageTranslator translate;
    };

    explicit PricePointLaddersController(Dependencies dependencies, QObject* parent = nullptr);
    ~PricePointLaddersController() override;

    [[nodiscard]] const PricePointLaddersStatus& status() const { return status_; }

    // Starts a read when one is due; from then on, also when an account is connected while the
    // shipped ladders are in use. Called once at start-up.
    void start();
    // Starts a read of the primary App Store account now; nothing while one runs or when
    // !status().canRead().
    void readNow();
    // Stops the running read; the ladders in use stay.
    void cancel();

private:
    [[nodiscard]] QCoro::Task<> read(std::string connectionId, std::optional<std::string> label);
    // The read itself, from the card's start to its end; read() keeps the state right whatever it
    // throws.
    [[nodiscard]] QCoro::Task<> readInto(std::filesystem::path folder, std::string connectionId,
                                         std::optional<std::string> label, std::vector<AppStoreTerritory> territories);
    void refreshStatus();
    void onConnectionsChanged();
    [[nodiscard]] bool due() const;
    [[nodiscard]] std::string text(const std::string& key, const std::map<std::string, std::string>& args = {}) const;

    Dependencies dependencies_;
    PricePointLaddersStatus status_{};
    bool started_ = false;
    bool cancelRequested_ = false;
    // Accounts a read has started for in this run; a connection change never reads twice for one.
    std::set<std::string> autoReadAccounts_;
    Liveness liveness_{"PricePointLaddersController"};  // last, so that it dies first
};

}  // namespace ferrolin
