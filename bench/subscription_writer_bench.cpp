// Subscription price writing speed: one plan's new price in all 175 App Store territories, each
// with a future price to remove first, against the fake App Store Connect server answering every
// request after a fixed 50 ms. The writer sends its first 3 territories one by one and the rest in
// batches of 8, each territory a DELETE and then a POST, after the sequential reads of the
// subscription, its prices and its plan availability. So the best possible time is
// (reads + 2 × (3 + ⌈172 / 8⌉)) × 50 ms.
//
// Prints "elapsed_ms", "ideal_ms" and "ratio" = elapsed ÷ ideal (target: at most 1.25).
//
// BM_CpuPerTerritory/<n> writes the first n territories with answers on the next event-loop turn
// (no latency), twice: against the fake server, and then again with every answer replayed from
// the first run, so that the second run's CPU time is the program's own. It prints
// "cpu_us_per_territory" (the program's process CPU time of the write ÷ n, target: flat from 10
// to 175 territories, since a write's own work must be linear in its territories) and
// "with_fake_us_per_territory" (the same with the fake server's work, which is not the
// program's). The program's instruction counts, by function, of exactly the replayed writes:
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*replayedWrite*'
//       bench/subscription_writer_bench --benchmark_filter='Cpu.*/175/'

#include <algorithm>
#include <chrono>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotimer.h>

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
#include "services/http/http_client.h"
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

// Passes requests to the fake server and keeps its answers, or, once given the answers of an
// earlier run, answers each request as the server answered the same one (method, URL and body;
// repeated requests in order) on the next event-loop turn, without doing the server's work.
class ReplayingServer : public HttpClient {
public:
    using Answers = std::map<std::string, std::deque<HttpResponse>>;

    explicit ReplayingServer(HttpClient& server)
        : server_(server)
    { }

    [[nodiscard]] QCoro::Task<HttpResponse> send(HttpRequest request) override
    {
        std::string key = request.method + " " + request.url + "\n" + request.body;
        if (!replaying_) {
            HttpResponse answer = co_await server_.send(std::move(request));
            answers_[std::move(key)].push_back(answer);
            co_return answer;
        }
        co_await QCoro::sleepFor(0ms);
        std::deque<HttpResponse>& answers = answers_.at(key);
        HttpResponse answer = std::move(answers.front());
        answers.pop_front();
        co_return answer;
    }

    [[nodiscard]] const Answers& answers() const { return answers_; }
    void replay(Answers answers)
    {
        answers_ = std::move(answers);
        replaying_ = true;
    }

private:
    HttpClient& server_;
    Answers answers_;
    bool replaying_ = false;
};

// The server answers after real waits; the client's own retry waits stay virtual.
struct BenchRig {
    BenchRig(const std::string& asset, std::chrono::milliseconds latency)
    {
        server.setLatency(latency);
        server.addApiKey(kKeyId, kIssuerId, key.publicPem);
        assets.put(AppleStaticPricePoints::kAssetKey, asset);
    }

    TimerSleeper serverSleeper;
    VirtualSleeper clientSleeper;
    FakeAppStoreConnect server{serverSleeper};
    FakeSubscriptionPrices store{server, kSubscriptionId};
    ReplayingServer replaying{server};
    RecordingErrorLogger errorLogger;
    InMemorySecureTokenStore tokenStore;
    FixedClock clock{DateTime::utc(2026, 3, 1, 12)};
    TestEcKey key = TestEcKey::generateP256();
    MemoryAssetBundle assets;
    LocalAssetRepository localAssets{assets};
    AppStoreConnectClient client{tokenStore, replaying, clientSleeper, errorLogger, clock, localAssets};
    AppleStaticPricePoints staticPricePoints{assets};
    AppleSubscriptionPriceWriter writer{client.transport(), clock, staticPricePoints};
};

// The standard ladder in every territory, in the built-in table the writer reads.
std::string staticAssetOf(const std::vector<std::string>& territories)
{
    std::map<std::string, std::vector<double>> ladders;
    for (const std::string& territory : territories) {
        ladders[territory] = standardSubscriptionLadder();
    }
    return staticPricePointAsset(ladders);
}

// Each territory has a current UPFRONT price and a future one that the write removes; the rows
// raise the price of every territory from 4.99 to 5.99.
std::vector<TerritoryPricing> preparedRows(BenchRig& rig, const std::vector<std::string>& territories)
{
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
    return rows;
}

PricingEntity subscriptionEntity()
{
    PricingEntity entity;
    entity.id = std::string("com.example.app|subscription|") + kSubscriptionId;
    entity.type = EntityType::subscription;
    return entity;
}

std::vector<TerritoryWriteOutcome> runWrite(BenchRig& rig, const std::string& token,
                                            const std::vector<TerritoryPricing>& rows)
{
    return waitFor(rig.writer.applySubscriptionPriceChanges(subscriptionEntity(), token, nullptr, false, rows,
                                                            DateTime::utc(2026, 3, 1)),
                   1800s);
}

// Kept out of line so that a profiler can count exactly the program's work (see the top).
[[gnu::noinline]] std::vector<TerritoryWriteOutcome> replayedWrite(BenchRig& rig, const std::string& token,
                                                                   const std::vector<TerritoryPricing>& rows)
{
    return runWrite(rig, token, rows);
}

double processCpuMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

void BM_WriteEveryTerritory(benchmark::State& state)
{
    const std::vector<std::string> territories = appStoreTerritories();
    const std::string asset = staticAssetOf(territories);
    const auto rowCount = static_cast<std::int64_t>(territories.size());
    const std::int64_t rowRounds = 2
        * (static_cast<std::int64_t>(AppleSubscriptionPriceWriter::kSerialRows)
           + (rowCount - 3 + static_cast<std::int64_t>(AppleSubscriptionPriceWriter::kBatchSize) - 1)
               / static_cast<std::int64_t>(AppleSubscriptionPriceWriter::kBatchSize));
    double elapsedMs = 0;
    double idealMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BenchRig rig(asset, kLatency);
        const std::vector<TerritoryPricing> rows = preparedRows(rig, territories);
        const std::string token = rig.client.generateJwt(kIssuerId, kKeyId, rig.key.privatePem);
        state.ResumeTiming();

        const auto started = std::chrono::steady_clock::now();
        const std::vector<TerritoryWriteOutcome> outcomes = runWrite(rig, token, rows);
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

void BM_CpuPerTerritory(benchmark::State& state)
{
    std::vector<std::string> territories = appStoreTerritories();
    territories.resize(std::min(territories.size(), static_cast<std::size_t>(state.range(0))));
    const std::string asset = staticAssetOf(territories);
    double withFakeUs = 0;
    double ownUs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BenchRig recorded(asset, 0ms);
        const std::vector<TerritoryPricing> rows = preparedRows(recorded, territories);
        const std::string token = recorded.client.generateJwt(kIssuerId, kKeyId, recorded.key.privatePem);
        double started = processCpuMicroseconds();
        benchmark::DoNotOptimize(runWrite(recorded, token, rows));
        withFakeUs += processCpuMicroseconds() - started;
        if (recorded.store.postedBodies().size() != territories.size()) {
            state.SkipWithError("not every territory was written");
        }
        BenchRig replayed(asset, 0ms);
        replayed.replaying.replay(recorded.replaying.answers());
        state.ResumeTiming();

        started = processCpuMicroseconds();
        const std::vector<TerritoryWriteOutcome> outcomes = replayedWrite(replayed, token, rows);
        ownUs += processCpuMicroseconds() - started;

        state.PauseTiming();
        const bool allWritten = std::ranges::all_of(
            outcomes, [](const TerritoryWriteOutcome& outcome) { return outcome.state == WriteLineState::written; });
        if (outcomes.size() != territories.size() || !allWritten) {
            state.SkipWithError("the replayed write did not write every territory");
        }
        state.ResumeTiming();
    }
    const double perTerritory = static_cast<double>(state.iterations()) * static_cast<double>(territories.size());
    state.counters["territories"] = static_cast<double>(territories.size());
    state.counters["cpu_us_per_territory"] = ownUs / perTerritory;
    state.counters["with_fake_us_per_territory"] = withFakeUs / perTerritory;
}
BENCHMARK(BM_CpuPerTerritory)->Arg(10)->Arg(50)->Arg(175)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace ferrolin

int main(int argc, char** argv)
{
    return ferrolin::runEventLoopBenchmarks(argc, argv);
}
