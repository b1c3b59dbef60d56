// Price-point ladder export speed: both ladders of all 175 App Store territories, 800 points each,
// read from the fake App Store Connect server answering every request after a fixed 50 ms. The
// exporter finds the products with 4 reads one after another (apps, subscription groups,
// subscriptions, in-app purchases) and reads the territories' currencies, then keeps
// AppleLadderExporter::kConcurrentReads of the 350 territory reads in flight. So the best possible
// time is (5 + ⌈350 / 8⌉) × 50 ms.
//
// BM_ReadEveryTerritoryInTheApplication times the application's own read of the same ladders:
// the connection's credentials from the credential store, AppStoreConnectClient's
// readPricePointLadders and both files written into a data folder; the same ideal applies.
//
// Prints "elapsed_ms", "ideal_ms" and "ratio" = elapsed ÷ ideal (target: at most 1.25).

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "data/local_assets/asset_formats.h"
#include "data/local_assets/local_asset_repository.h"
#include "event_loop_bench.h"
#include "fakes/apple_ladder_account.h"
#include "fakes/in_memory_secure_token_store.h"
#include "fakes/memory_asset_bundle.h"
#include "fakes/recording_error_logger.h"
#include "fakes/task_test_support.h"
#include "foundation/asset_bundle.h"
#include "foundation/clock.h"
#include "foundation/log.h"
#include "services/apple/app_store_connect_client.h"
#include "services/apple/apple_ladder_exporter.h"
#include "services/apple/apple_ladder_files.h"
#include "services/apple/apple_transport.h"
#include "services/support/sleeper.h"
#include "support/core_test_support.h"

namespace ferrolin {
namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kLatency = 50ms;
constexpr int kPointsPerTerritory = 800;
constexpr std::int64_t kSequentialReads = 5;

std::vector<AppStoreTerritory> appStoreTerritories()
{
    const DirectoryAssetBundle bundle(FERROLIN_ASSETS_DIR "/..");
    return appStoreTerritoriesFromAssetText(bundle.loadString("assets/data/apple_territories.json"));
}

// The server answers after real waits; the client's own retry waits stay virtual.
struct BenchRig {
    explicit BenchRig(const std::vector<FakePricePointLadders::Territory>& territories)
        : account(serverSleeper, territories, kPointsPerTerritory)
    {
        account.server.setLatency(kLatency);
    }

    TimerSleeper serverSleeper;
    VirtualSleeper clientSleeper;
    AppleLadderAccount account;
    RecordingErrorLogger errorLogger;
    FixedClock clock{DateTime::utc(2026, 3, 1, 12)};
    AppleTransport transport{account.server, clientSleeper, errorLogger, account.server.baseUrl()};
    AppleLadderExporter exporter{transport};
    // What a benchmark keeps beside the rig for as long as the rig lives.
    std::shared_ptr<void> kept;
};

QCoro::Task<ExportedAppleLadders> exportAll(AppleLadderExporter& exporter, std::string token,
                                            std::vector<AppStoreTerritory> territories)
{
    const AppleLadderProducts products = co_await exporter.findProducts(token, std::nullopt, std::nullopt);
    co_return co_await exporter.exportLadders(token, products, std::move(territories));
}

// Both ladders of every territory read by `read` (a task over the rig) once untimed, so that the
// server builds its answers, then once timed per iteration; the counters against the ideal.
template <typename Read>
void measureEveryTerritory(benchmark::State& state, Read read)
{
    const std::vector<AppStoreTerritory> territories = appStoreTerritories();
    std::vector<FakePricePointLadders::Territory> served;
    for (const AppStoreTerritory& territory : territories) {
        // Kosovo's currency is missing from the list; App Store Connect answers EUR.
        served.push_back({territory.code, territory.currency.value_or("EUR")});
    }
    const auto reads = static_cast<std::int64_t>(2 * territories.size());
    const auto window = static_cast<std::int64_t>(AppleLadderExporter::kConcurrentReads);
    const double idealMs = static_cast<double>((kSequentialReads + (reads + window - 1) / window) * kLatency.count());
    double elapsedMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BenchRig rig(served);
        // The server's own work runs on the client's thread here, where App Store Connect's runs
        // elsewhere: its answers are built untimed.
        rig.account.server.setLatency(0ms);
        (void)waitFor(read(rig, territories), 120s);
        rig.account.server.setLatency(kLatency);
        state.ResumeTiming();

        const auto started = std::chrono::steady_clock::now();
        const ExportedAppleLadders ladders = waitFor(read(rig, territories), 120s);
        elapsedMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();

        state.PauseTiming();
        if (ladders.subscription.size() != territories.size() || ladders.nonRenewing.size() != territories.size()) {
            state.SkipWithError("not every territory was read");
        }
        benchmark::DoNotOptimize(ladders);
        state.ResumeTiming();
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["elapsed_ms"] = elapsedMs / iterations;
    state.counters["ideal_ms"] = idealMs;
    state.counters["ratio"] = elapsedMs / iterations / idealMs;
}

void BM_ExportEveryTerritory(benchmark::State& state)
{
    measureEveryTerritory(state, [](BenchRig& rig, std::vector<AppStoreTerritory> territories) {
        const std::string token = AppStoreConnectClient::signToken(
            rig.clock, AppleLadderAccount::kIssuerId, AppleLadderAccount::kKeyId, rig.account.key.privatePem);
        return exportAll(rig.exporter, token, std::move(territories));
    });
}
BENCHMARK(BM_ExportEveryTerritory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// What the application does when it reads the price points: the client signs with the stored
// credentials of the connection, and the ladders go to the data folder.
QCoro::Task<ExportedAppleLadders> readInTheApplication(AppStoreConnectClient& client,
                                                       std::vector<AppStoreTerritory> territories,
                                                       std::filesystem::path folder)
{
    QCoro::Task<ExportedAppleLadders> reading
        = client.readPricePointLadders("bench-connection", std::move(territories), {}, {});
    ExportedAppleLadders ladders = co_await std::move(reading);
    writeLadderFiles(folder, ladders);
    co_return ladders;
}

void BM_ReadEveryTerritoryInTheApplication(benchmark::State& state)
{
    // What the application keeps for one operation at a time, made once per rig.
    struct Application {
        InMemorySecureTokenStore credentials;
        MemoryAssetBundle bundle;
        LocalAssetRepository assets{bundle};
        std::unique_ptr<AppStoreConnectClient> client;
        test::TemporaryDirectory folder;
    };
    measureEveryTerritory(state, [](BenchRig& rig, std::vector<AppStoreTerritory> territories) {
        if (!rig.kept) {
            auto made = std::make_shared<Application>();
            for (const auto& [name, value] :
                 std::vector<std::pair<std::string, std::string>>{{"key_id", AppleLadderAccount::kKeyId},
                                                                  {"issuer_id", AppleLadderAccount::kIssuerId},
                                                                  {"private_key", rig.account.key.privatePem}}) {
                (void)waitFor(
                    made->credentials.saveConnectionToken("bench-connection", name, StorePlatform::apple, value));
            }
            made->client = std::make_unique<AppStoreConnectClient>(made->credentials, rig.account.server,
                                                                   rig.clientSleeper, rig.errorLogger, rig.clock,
                                                                   made->assets, rig.account.server.baseUrl());
            rig.kept = made;
        }
        auto* application = static_cast<Application*>(rig.kept.get());
        return readInTheApplication(*application->client, std::move(territories), application->folder.path());
    });
}
BENCHMARK(BM_ReadEveryTerritoryInTheApplication)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace ferrolin

int main(int argc, char** argv)
{
    return ferrolin::runEventLoopBenchmarks(argc, argv);
}
