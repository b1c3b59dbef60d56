// Subscription price writing speed: one plan's new price in all 175 App Store territories, each
// with a future price to remove first, against the fake App Store Connect server answering every
// request after a fixed 50 ms. The writer sends its first 3 territories one by one and the rest in
// batches of 8, each territory a DELETE and then a POST, after the sequential reads of the
// subscription, its prices and its plan availability. So the best possible time is
// (reads + 2 × (3 + ⌈172 / 8⌉)) × 50 ms.
//
// Prints "elapsed_ms", "ideal_ms" and "ratio" = elapsed ÷ ideal (target: at most 1.25).

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "data/local_assets/asset_formats.h"
#include "data/local_assets/local_asset_repository.h"
#include "event_loop_bench.h"
#include "fakes/fake_app_store_connect.h"
#include "fakes/fake_subscription_prices.h"
#include "fakes/in_memory_secure_token_store.h"
#include "fakes/memory_asset_bundle.h"
#include "fakes/recording_error_logger.h"
#include "fakes/static_price_point_asset.h"
#include "fakes/task_test_support.h"
#include "fakes/test_ec_key.h"
#include "foundation/asset_bundle.h"
#include "foundation/clock.h"
#include "foundation/log.h"
#include "models/pricing_models.h"
#include "services/apple/app_store_connect_client.h"
#include "services/apple/apple_static_price_points.h"
#include "services/apple/apple_subscription_price_writer.h"
#include "services/support/sleeper.h"

namespace ferrolin {
namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kLatency = 50ms;
constexpr const char* kKeyId = "2X9R4HXF34";
constexpr const char* kIssuerId = "57246542-96fe-1a63-e053-0824d011072a";
constexpr const char* kSubscriptionId = "6450000001";

std::vector<std::string> appStoreTerritories()
{
    const DirectoryAssetBundle bundle(FERROLIN_ASSETS_DIR "/..");
    std::vector<std::string> codes;
    for (const AppStoreTerritory& territory :
         appStoreTerritoriesFromAssetText(bundle.loadString("assets/data/apple_territories.json"))) {
        codes.push_back(territory.code);
    }
    return codes;
}

// The server answers after real waits; the client's own retry waits stay virtual.
struct BenchRig {
    explicit BenchRig(const std::string& asset)
    {
        server.setLatency(kLatency);
        server.addApiKey(kKeyId, kIssuerId, key.publicPem);
        assets.put(AppleStaticPricePoints::kAssetKey, asset);
    }

    TimerSleeper serverSleeper;
    VirtualSleeper clientSleeper;
    FakeAppStoreConnect server{serverSleeper};
    FakeSubscriptionPrices store{server, kSubscriptionId};
    RecordingErrorLogger errorLogger;
    InMemorySecureTokenStore tokenStore;
    FixedClock clock{DateTime::utc(2026, 3, 1, 12)};
    TestEcKey key = TestEcKey::generateP256();
    MemoryAssetBundle assets;
    LocalAssetRepository localAssets{assets};
    AppStoreConnectClient client{tokenStore, server, clientSleeper, errorLogger, clock, localAssets};
    AppleStaticPricePoints staticPricePoints{assets};
    AppleSubscriptionPriceWriter writer{client.transport(), clock, staticPricePoints};
};

void BM_WriteEveryTerritory(benchmark::State& state)
{
    const std::vector<std::string> territories = appStoreTerritories();
    std::map<std::string, std::vector<double>> ladders;
    for (const std::string& territory : territories) {
        ladders[territory] = standardSubscriptionLadder();
    }
    const std::string asset = staticPricePointAsset(ladders);
    const auto rowCount = static_cast<std::int64_t>(territories.size());
    const std::int64_t rowRounds = 2
        * (static_cast<std::int64_t>(AppleSubscriptionPriceWriter::kSerialRows)
           + (rowCount - 3 + static_cast<std::int64_t>(AppleSubscriptionPriceWriter::kBatchSize) - 1)
               / static_cast<std::int64_t>(AppleSubscriptionPriceWriter::kBatchSize));
    double elapsedMs = 0;
    double idealMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BenchRig rig(asset);
        std::vector<TerritoryPricing> rows;
        for (const std::string& territory : territories) {
            rig.store.addPrice("current-" + territory, territory, "UPFRONT", 4.99, "2025-01-01");
            rig.store.addPrice("future-" + territory, territory, "UPFRONT", 6.99, "2026-06-01");
            rig.store.addPricePoints(territory, standardSubscriptionLadder());
            TerritoryPricing row;
            row.countryCode = territory;
            row.iso3Code = territory;
            row.oldPricePoint = ApplePricePoint{.id = "old", .customerPrice = 4.99};
            row.newPricePoint = ApplePricePoint{.id = "new", .customerPrice = 5.99};
            rows.push_back(row);
        }
        PricingEntity entity;
        entity.id = std::string("com.example.app|subscription|") + kSubscriptionId;
        entity.type = EntityType::subscription;
        const std::string token = rig.client.generateJwt(kIssuerId, kKeyId, rig.key.privatePem);
        state.ResumeTiming();

        const auto started = std::chrono::steady_clock::now();
        const std::vector<TerritoryWriteOutcome> outcomes = waitFor(
            rig.writer.applySubscriptionPriceChanges(entity, token, nullptr, false, rows, DateTime::utc(2026, 3, 1)),
            120s);
        elapsedMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();

        state.PauseTiming();
        if (rig.store.postedBodies().size() != territories.size()) {
            state.SkipWithError("not every territory was written");
        }
        std::int64_t reads = 0;
        for (const FakeAscRequest& request : rig.server.requests()) {
            reads += request.raw.method == "GET" ? 1 : 0;
        }
        idealMs += static_cast<double>((reads + rowRounds) * kLatency.count());
        benchmark::DoNotOptimize(outcomes);
        state.ResumeTiming();
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["elapsed_ms"] = elapsedMs / iterations;
    state.counters["ideal_ms"] = idealMs / iterations;
    state.counters["ratio"] = elapsedMs / idealMs;
}
BENCHMARK(BM_WriteEveryTerritory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace ferrolin

int main(int argc, char** argv)
{
    return ferrolin::runEventLoopBenchmarks(argc, argv);
}
