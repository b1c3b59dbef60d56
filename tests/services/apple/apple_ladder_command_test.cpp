#include "services/apple/apple_ladder_command.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "../../support/core_test_support.h"
#include "data/local_assets/local_asset_repository.h"
#include "fakes/apple_ladder_account.h"
#include "fakes/fake_asc_request.h"
#include "fakes/fake_http_client.h"
#include "fakes/memory_asset_bundle.h"
#include "fakes/recording_error_logger.h"
#include "fakes/task_test_support.h"
#include "foundation/asset_bundle.h"
#include "foundation/clock.h"
#include "foundation/log.h"
#include "foundation/text.h"
#include "logic/apple_price_point_ids.h"
#include "models/pricing_models.h"
#include "services/apple/apple_ladder_exporter.h"
#include "services/apple/apple_ladder_files.h"
#include "services/http/http_client.h"
#include "services/pricing/ppp_compute_service.h"
#include "services/service_hosts.h"

namespace ferrolin {
namespace {

using namespace std::chrono_literals;

const std::vector<FakePricePointLadders::Territory> kFiveTerritories{
    {"USA", "USD"}, {"DEU", "EUR"}, {"JPN", "JPY"}, {"GBR", "GBP"}, {"BRA", "BRL"}};
constexpr const char* kSubscriptionFile = "apple_subscription_price_points.json";
constexpr const char* kNonRenewingFile = "apple_non_renewing_price_points.json";

std::string fileText(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

using test::TemporaryDirectory;

std::set<std::string> namesIn(const TemporaryDirectory& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        // The store the ladder files link into is checked by the ladder files' own tests.
        if (entry.path().filename() != kLadderStoreFolderName) {
            names.insert(entry.path().filename().string());
        }
    }
    return names;
}

// Records which assets are read, answering from the shipped assets.
class ShippedAssets : public AssetBundle {
public:
    std::string loadString(const std::string& key) const override
    {
        reads.insert(key);
        return files_.loadString(key);
    }
    mutable std::set<std::string> reads;

private:
    DirectoryAssetBundle files_{FERROLIN_ASSETS_DIR "/.."};
};

class AppleLadderCommandTest : public testing::Test {
protected:
    AppleLadderCommandTest()
    {
        useKeyOf(account_);
        assets_.put("assets/data/apple_territories.json", account_.territoryListText());
    }

    void useKeyOf(const AppleLadderAccount& account) const
    {
        std::ofstream(keyFolder_.path() / "AuthKey.p8", std::ios::trunc) << account.key.privatePem;
    }

    std::vector<std::string> exportArguments(std::vector<std::string> extra = {}) const
    {
        std::vector<std::string> arguments{"export",
                                           "--issuer-id",
                                           AppleLadderAccount::kIssuerId,
                                           "--key-id",
                                           AppleLadderAccount::kKeyId,
                                           "--private-key",
                                           (keyFolder_.path() / "AuthKey.p8").string(),
                                           "--out",
                                           dataFolder_.path().string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return arguments;
    }

    int run(std::vector<std::string> arguments) { return run(std::move(arguments), account_); }
    int run(std::vector<std::string> arguments, AppleLadderAccount& account)
    {
        return run(std::move(arguments), account.server, [](std::string_view) { return std::optional<std::string>(); });
    }
    int run(std::vector<std::string> arguments, HttpClient& http, EnvironmentLookup variables)
    {
        return waitFor(runAppleLadderCommand(std::move(arguments),
                                             AppleLadderCommandEnvironment{.http = http,
                                                                           .sleeper = clientSleeper_,
                                                                           .clock = clock_,
                                                                           .errorLogger = errorLogger_,
                                                                           .assets = assets_,
                                                                           .defaultOutputFolder = dataFolder_.path(),
                                                                           .out = out_,
                                                                           .err = err_,
                                                                           .variables = std::move(variables)}),
                       60s);
    }

    // Every place the command may have put text: its output, the log, the reports and the files.
    [[nodiscard]] std::string everythingWritten(const CapturingLogSink& log) const
    {
        std::string all = out_.str() + err_.str();
        for (const CapturingLogSink::Line& line : log.lines()) {
            all += line.message + "\n";
        }
        for (const RecordingErrorLogger::ApiErrorCall& call : errorLogger_.apiErrors()) {
            all += call.error + call.responseBody.value_or("") + "\n";
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dataFolder_.path())) {
            if (entry.is_regular_file()) {
                all += fileText(entry.path());
            }
        }
        return all;
    }

    VirtualSleeper serverSleeper_;
    VirtualSleeper clientSleeper_;
    AppleLadderAccount account_{serverSleeper_, kFiveTerritories, 800};
    FixedClock clock_{DateTime::utc(2026, 3, 1, 12)};
    RecordingErrorLogger errorLogger_;
    MemoryAssetBundle assets_;
    TemporaryDirectory keyFolder_;
    TemporaryDirectory dataFolder_;
    std::ostringstream out_;
    std::ostringstream err_;
};

TEST_F(AppleLadderCommandTest, ExportedLaddersReplaceTheShippedOnesInTheComputation)
{
    ScopedLogCapture log;
    ASSERT_EQ(run(exportArguments()), 0) << err_.str();
    EXPECT_EQ(namesIn(dataFolder_), (std::set<std::string>{kSubscriptionFile, kNonRenewingFile}));
    EXPECT_NE(out_.str().find("Wrote the ladders of 5 territories"), std::string::npos);

    // One progress line per territory, counting up to the whole.
    std::vector<std::string> progress = split(err_.str(), "\n");
    std::erase_if(progress, [](const std::string& line) { return line.empty() || !std::isdigit(line[0]); });
    ASSERT_EQ(progress.size(), 5u);
    std::set<std::string> territories;
    for (std::size_t i = 0; i < progress.size(); ++i) {
        EXPECT_TRUE(startsWith(progress[i], std::to_string(i + 1) + "/5 ")) << progress[i];
        territories.insert(progress[i].substr(4));
    }
    EXPECT_EQ(territories, (std::set<std::string>{"USA", "DEU", "JPN", "GBR", "BRA"}));

    // Each territory read alone, in the largest page, both ladders alike, never more at once
    // than the exporter allows.
    EXPECT_EQ(account_.server.requestCount("GET", "/v1/subscriptions/6450000001/pricePoints"), 5);
    EXPECT_EQ(account_.server.requestCount("GET", "/v2/inAppPurchases/6460000001/pricePoints"), 5);
    EXPECT_EQ(account_.server.maxConcurrent(), static_cast<int>(AppleLadderExporter::kConcurrentReads));
    for (const FakeAscRequest& request : account_.server.requests()) {
        if (endsWith(request.path, "/pricePoints")) {
            EXPECT_EQ(request.queryValue("limit"), "8000");
            EXPECT_EQ(split(request.queryValue("filter[territory]").value_or(""), ",").size(), 1u);
        }
    }

    // The application reads them from its data folder instead of the shipped files.
    ShippedAssets shipped;
    LocalAssetRepository repository(shipped, std::nullopt, dataFolder_.path());
    FakeHttpClient rateService;
    rateService.enqueue({.status = 200,
                         .headers = {},
                         .body = R"({"result":"success","rates":{"USD":1,"EUR":0.9,"JPY":150,"GBP":0.8,"BRL":5}})"});
    ExchangeRateRepository rates(rateService, "https://rates.test");
    PppComputeService service(repository, rates, PppComputer());
    for (const EntityType type : {EntityType::subscription, EntityType::nonRenewingSubscription}) {
        SCOPED_TRACE(std::string(name(type)));
        const PricingEntity entity{.id = "com.example.app|subscription|6450000001", .name = "Pro", .type = type};
        const PricingComputation computation = waitFor(service.compute("ppp", entity, PricingOptions{}));
        std::set<std::string> rowTerritories;
        for (const TerritoryPricing& row : computation.rows) {
            rowTerritories.insert(row.iso3Code);
            EXPECT_TRUE(row.newPricePoint.has_value()) << row.iso3Code;
        }
        EXPECT_EQ(rowTerritories, (std::set<std::string>{"USA", "DEU", "JPN", "GBR", "BRA"}));
    }
    EXPECT_FALSE(shipped.reads.contains(LocalAssetRepository::kSubscriptionLadderAsset));
    EXPECT_FALSE(shipped.reads.contains(LocalAssetRepository::kNonRenewingLadderAsset));

    const std::vector<AppleTerritory>& germany = repository.loadAppleTerritories();
    ASSERT_EQ(germany.at(1).points.size(), 800u);
    EXPECT_EQ(germany.at(1).currencyCode, "EUR");
    EXPECT_EQ(
        germany.at(1).points.front(),
        (ApplePricePoint{encodeIapPricePointId("DEU", "10001", "0"), FakePricePointLadders::customerPrice(1, 10001)}));
    EXPECT_EQ(everythingWritten(log.sink()).find(account_.key.privatePem), std::string::npos);
}

TEST_F(AppleLadderCommandTest, MissingOrOddTerritoriesWriteNothing)
{
    struct Case {
        std::string name;
        std::function<void(FakePricePointLadders&)> breakIt;
        std::string named;
    };
    const std::vector<Case> cases{
        {"reads failing after their retries", [](FakePricePointLadders& ladders) { ladders.failTerritory("JPN"); },
         "JPN (subscription price points: reads failed: Failed to fetch /v1/subscriptions/6450000001/pricePoints "
         "(HTTP 503)."},
        {"a point of another territory",
         [](FakePricePointLadders& ladders) {
             ladders.setTamper([](const std::string& territory, std::vector<Json>& points) {
                 if (territory == "GBR") {
                     points.back()["id"] = encodeIapPricePointId("IRL", "10800", "6460000001");
                 }
             });
         },
         "GBR (subscription price points: a price point of IRL; in-app purchase price points: a price point of IRL)"},
        {"no points at all",
         [](FakePricePointLadders& ladders) {
             ladders.setTamper([](const std::string& territory, std::vector<Json>& points) {
                 if (territory == "BRA") {
                     points.clear();
                 }
             });
         },
         "BRA (subscription price points: no price points; in-app purchase price points: no price points)"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        VirtualSleeper serverSleeper;
        AppleLadderAccount account(serverSleeper, kFiveTerritories, 40);
        test.breakIt(account.ladders);
        // An earlier export stays as it was.
        std::ofstream(dataFolder_.path() / kSubscriptionFile) << "earlier export";
        err_.str("");
        useKeyOf(account);
        EXPECT_EQ(run(exportArguments(), account), 1);
        EXPECT_NE(
            err_.str().find("1 of 5 territories have no usable price points; no ladder was written: " + test.named),
            std::string::npos)
            << err_.str();
        EXPECT_EQ(namesIn(dataFolder_), std::set<std::string>{kSubscriptionFile});
        EXPECT_EQ(fileText(dataFolder_.path() / kSubscriptionFile), "earlier export");
    }
}

TEST_F(AppleLadderCommandTest, FailingReadsAreRetriedThenReported)
{
    account_.ladders.failTerritory("DEU");
    ASSERT_EQ(run(exportArguments()), 1);
    int germanReads = 0;
    for (const FakeAscRequest& request : account_.server.requests()) {
        germanReads += request.queryValue("filter[territory]") == "DEU" ? 1 : 0;
    }
    // A first attempt and two retries of each product's read.
    EXPECT_EQ(germanReads, 6);
    EXPECT_EQ(errorLogger_.apiErrors().size(), 2u);
}

TEST_F(AppleLadderCommandTest, NamedProductsAreCheckedInsteadOfSearched)
{
    ASSERT_EQ(run(exportArguments({"--subscription-id", AppleLadderAccount::kSubscriptionId, "--in-app-purchase-id",
                                   AppleLadderAccount::kInAppPurchaseId})),
              0)
        << err_.str();
    EXPECT_EQ(account_.server.requestCount("GET", "/v1/apps"), 0);
    EXPECT_EQ(account_.server.requestCount("GET", "/v1/subscriptions/6450000001"), 1);

    err_.str("");
    EXPECT_EQ(run(exportArguments({"--subscription-id", "999"})), 1);
    EXPECT_NE(err_.str().find("Failed to fetch /v1/subscriptions/999 (HTTP 404)"), std::string::npos) << err_.str();
}

TEST_F(AppleLadderCommandTest, AccountWithoutASubscriptionNamesTheOption)
{
    VirtualSleeper serverSleeper;
    AppleLadderAccount account(serverSleeper, kFiveTerritories, 10);
    FakeAscProducts onlyPurchases(account.server);  // its routes now answer: no group, no subscription
    onlyPurchases.addInAppPurchase(AppleLadderAccount::kAppId,
                                   FakeAscProducts::inAppPurchase(AppleLadderAccount::kInAppPurchaseId, "coins"));
    useKeyOf(account);
    EXPECT_EQ(run(exportArguments(), account), 1);
    EXPECT_NE(err_.str().find("No auto-renewable subscription was found in the account's apps; name one with "
                              "--subscription-id."),
              std::string::npos)
        << err_.str();
    EXPECT_TRUE(namesIn(dataFolder_).empty());
}

TEST_F(AppleLadderCommandTest, ThePrivateKeyNeverLeavesTheProcess)
{
    // The key file's text in no output, log line, report or file, whether the key works, the
    // API refuses it, or the file holds no key at all.
    struct Case {
        std::string name;
        std::string keyText;
        std::string keyId;
        int status;
    };
    const TestEcKey unknown = TestEcKey::generateP256();
    const std::vector<Case> cases{
        {"accepted", account_.key.privatePem, AppleLadderAccount::kKeyId, 0},
        {"refused", unknown.privatePem, AppleLadderAccount::kKeyId, 1},
        {"not a key",
         "-----BEGIN PRIVATE KEY-----\nc2VjcmV0LXRleHQtdGhhdC1pcy1ub3QtYS1rZXk=\n-----END PRIVATE KEY-----\n",
         AppleLadderAccount::kKeyId, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::ofstream(keyFolder_.path() / "AuthKey.p8", std::ios::trunc) << test.keyText;
        ScopedLogCapture log;
        EXPECT_EQ(run(exportArguments()), test.status) << err_.str();
        const std::string written = everythingWritten(log.sink());
        for (const std::string& line : split(test.keyText, "\n")) {
            if (!line.empty() && !startsWith(line, "-----")) {
                EXPECT_EQ(written.find(line), std::string::npos) << line;
            }
        }
    }
}

// Hands every request to the account's server at Apple's host, keeping the origin it was sent to,
// so that an export addressed to a simulator on loopback still finds the account.
class OriginRecordingHttp : public HttpClient {
public:
    explicit OriginRecordingHttp(FakeAppStoreConnect& server)
        : server_(server)
    { }

    QCoro::Task<HttpResponse> send(HttpRequest request) override
    {
        const std::string origin = urlOrigin(request.url);
        origins.insert(origin);
        request.url = server_.baseUrl() + request.url.substr(origin.size());
        co_return co_await server_.send(std::move(request));
    }

    std::set<std::string> origins;

private:
    FakeAppStoreConnect& server_;
};

TEST_F(AppleLadderCommandTest, TheApiBaseComesFromTheEnvironmentOnlyWhenOnThisMachine)
{
    struct Case {
        std::string name;
        std::optional<std::string> value;
        int status;
        std::set<std::string> origins;  // where the requests went; none when refused
    };
    const std::string apple = urlOrigin(kAppStoreConnectApiBaseUrl);
    const std::vector<Case> cases{
        {"unset", std::nullopt, 0, {apple}},
        {"empty", "", 0, {apple}},
        {"a simulator on loopback", "http://127.0.0.1:47001", 0, {"http://127.0.0.1:47001"}},
        {"a simulator by name, with a slash", "http://localhost:47002/", 0, {"http://localhost:47002"}},
        {"another host", "https://api.example.com", 2, {}},
        {"plain http to another machine", "http://ladders.example:8080", 2, {}},
        {"loopback without a port", "http://127.0.0.1", 2, {}},
        {"loopback hiding another host", "http://127.0.0.1:8080@api.example.com", 2, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        VirtualSleeper serverSleeper;
        AppleLadderAccount account(serverSleeper, kFiveTerritories, 10);
        useKeyOf(account);
        OriginRecordingHttp http(account.server);
        // The other variables name hosts the program would refuse: it talks to none of those
        // services, so they cannot stop it.
        EnvironmentLookup variables = [&test](std::string_view name) -> std::optional<std::string> {
            return name == kAppStoreApiBaseVariable ? test.value
                                                    : std::optional<std::string>("https://elsewhere.example");
        };
        err_.str("");
        out_.str("");
        ScopedLogCapture log;
        EXPECT_EQ(run(exportArguments(), http, variables), test.status) << err_.str();
        EXPECT_EQ(http.origins, test.origins);
        if (test.status == 0) {
            EXPECT_EQ(namesIn(dataFolder_), (std::set<std::string>{kSubscriptionFile, kNonRenewingFile}));
        } else {
            EXPECT_NE(err_.str().find("ferrolin-ladders: FERROLIN_APPSTORE_API_BASE must be an http address on this "
                                      "machine, such as http://127.0.0.1:8080; refusing \""
                                      + *test.value + "\". Nothing was sent."),
                      std::string::npos)
                << err_.str();
            EXPECT_TRUE(namesIn(dataFolder_).empty());
        }
        EXPECT_EQ(everythingWritten(log.sink()).find(account.key.privatePem), std::string::npos);
        std::filesystem::remove_all(dataFolder_.path());
        std::filesystem::create_directories(dataFolder_.path());
    }
}

TEST_F(AppleLadderCommandTest, UsageMistakesExitWithTwo)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, std::vector<std::string>{"import"},
          std::vector<std::string>{"export", "--issuer-id", "I", "--key-id", "K"},
          std::vector<std::string>{"export", "--issuer-id", "I", "--key-id", "K", "--private-key"},
          std::vector<std::string>{"export", "--issuer", "I"}}) {
        SCOPED_TRACE(join(arguments, " "));
        EXPECT_EQ(run(arguments), 2);
    }
    EXPECT_EQ(account_.server.requests().size(), 0u);
    EXPECT_NE(err_.str().find("Usage: ferrolin-ladders export"), std::string::npos);
}

}  // namespace
}  // namespace ferrolin
