/*
 * Tests how the Google client builds its catalogue of pricing entities. It covers which packages
 * are read (manual names from the token store first, then apps discovered through the key file's
 * project) and how subscriptions and one-time products become entities. It also covers how paged
 * lists are followed and how failures become error texts, error reports or exceptions. The fixture
 * stores a subscription ladder asset and, by default, a key file; manual package names must be set
 * before fetch.
 */
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../support/core_test_support.h"
#include "fakes/google_client_harness.h"
#include "fakes/google_play_resources.h"
#include "fakes/static_price_point_asset.h"
#include "fakes/task_test_support.h"
#include "foundation/log.h"
#include "foundation/text.h"
#include "logic/ladders.h"

namespace ferrolin {
namespace {

using namespace google_resources;

constexpr const char* kConnection = "conn-g";
constexpr const char* kPackage = "com.example.one";

struct CatalogueFixture {
    GoogleClientHarness h;
    // Mutable because logged is const but reads the captured sink.
    mutable ScopedLogCapture log;

    explicit CatalogueFixture(bool withKeyFile = true)
    {
        // Two territories; the entities' base ladder comes from the USA one, whose prices are
        // deliberately out of order.
        h.assets.put(LocalAssetRepository::kSubscriptionLadderAsset,
                     staticPricePointAsset({{"AUS", {1.5}}, {"USA", {2.99, 0.99}}}));
        if (withKeyFile) {
            // Without a key file the client cannot create its auth client, which one test relies
            // on.
            h.storeConnectionKeyFile(kConnection);
        }
    }
    void setManualPackages(const std::string& names)
    {
        // All manual names are stored as one comma-separated string under the connection's
        // "packages" key.
        h.tokenStore.put(SecureTokenStore::connectionTokenKey(kConnection, "packages", StorePlatform::google), names);
    }
    // A key file without "project_id", so that nothing is discovered.
    void storeKeyFileWithoutProject()
    {
        Json keyFile = GoogleClientHarness::keyFile();
        keyFile.erase("project_id");
        h.storeConnectionKeyFile(kConnection, keyFile.dump());
    }
    [[nodiscard]] GoogleFetchResult fetch() { return waitFor(h.client.fetchEntities(kConnection)); }
    [[nodiscard]] std::vector<std::string> listedPackages(const std::string& collection) const
    {
        // Collects the package of each list request, that is, a request with a collection but no
        // productId.
        std::vector<std::string> packages;
        for (const FakeAscRequest& request : h.server.requests()) {
            const auto found = request.pathParameters.find("collection");
            if (found != request.pathParameters.end() && found->second == collection
                && !request.pathParameters.contains("productId")) {
                packages.push_back(request.pathParameters.at("packageName"));
            }
        }
        // std::unique removes only adjacent repeats, so the pages of one package collapse into one
        // entry while the package order stays visible.
        packages.erase(std::unique(packages.begin(), packages.end()), packages.end());
        return packages;
    }
    [[nodiscard]] bool logged(std::string_view line) const
    {
        // Matches whole lines only, and only those logged under the GoogleClient tag.
        const std::vector<std::string> lines = log.sink().messages("GoogleClient");
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

TEST(GoogleCatalogue, ManualPackagesComeFirstThenTheDiscoveredOnes)
{
    CatalogueFixture f;
    // The blank entry and the trailing comma are dropped, leaving a and b.
    f.setManualPackages("a, ,b,");
    // Discovery finds c and b; b is already a manual name and is not read twice, and c follows the
    // manual ones.
    f.h.server.addApp("c", "C");
    f.h.server.addApp("b", "B");
    for (const char* name : {"a", "b", "c"}) {
        f.h.server.addSubscription(name, subscription(name, "premium", "Premium"));
    }

    const GoogleFetchResult result = f.fetch();

    EXPECT_EQ(result.errors, std::vector<std::string>{});
    EXPECT_EQ(test::idsOf(result.entities),
              (std::vector<std::string>{"a|subscription|premium", "b|subscription|premium", "c|subscription|premium"}));
    EXPECT_EQ(f.listedPackages("subscriptions"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(f.listedPackages("oneTimeProducts"), (std::vector<std::string>{"a", "b", "c"}));
    // The project used for discovery is read from the key file that the harness stores.
    EXPECT_TRUE(f.logged("Project ID from service account: ferrolin-test"));
}

TEST(GoogleCatalogue, EntitiesOfEachKind)
{
    CatalogueFixture f;
    f.setManualPackages(kPackage);
    f.h.server.addSubscription(kPackage,
                               subscription(kPackage, " premium ", " Premium ",
                                            {basePlan("monthly"), basePlan("  "), basePlan("yearly", {}, "DRAFT")}));
    // A subscription with no base plans gives a single entity without basePlanId, named after its
    // id because it has no name.
    f.h.server.addSubscription(kPackage, subscription(kPackage, "legacy", std::nullopt));
    // A blank product id drops the whole subscription, base plans included.
    f.h.server.addSubscription(kPackage, subscription(kPackage, "  ", "Blank id", {basePlan("monthly")}));
    f.h.server.addOneTimeProduct(kPackage,
                                 oneTimeProduct(kPackage, "coins", "Coins",
                                                {purchaseOption("base", OptionKind::legacyBuy, "ACTIVE"),
                                                 purchaseOption("rent-7d", OptionKind::rent, " INACTIVE "),
                                                 purchaseOption("", OptionKind::buy, "ACTIVE"),
                                                 purchaseOption("draft", OptionKind::buy, std::nullopt)}));
    // A product with no purchase options also gives a single entity whose name is its id.
    f.h.server.addOneTimeProduct(kPackage, oneTimeProduct(kPackage, "unlock", std::nullopt));

    const GoogleFetchResult result = f.fetch();

    struct Expected {
        std::string id;
        std::string name;
        EntityType type;
        std::optional<std::string> basePlanId;
        std::optional<std::string> optionType;
        std::optional<std::string> optionState;
    };
    // Subscriptions come before one-time products, each in the order the server holds them. An
    // option's type and state are lowercased and trimmed, and a missing state becomes
    // "state_unspecified".
    const std::vector<Expected> expected{
        {"com.example.one|subscription|premium|monthly", "Premium - monthly", EntityType::subscription, "monthly",
         std::nullopt, std::nullopt},
        {"com.example.one|subscription|premium|yearly", "Premium - yearly", EntityType::subscription, "yearly",
         std::nullopt, std::nullopt},
        {"com.example.one|subscription|legacy", "legacy", EntityType::subscription, std::nullopt, std::nullopt,
         std::nullopt},
        {"com.example.one|inAppPurchase|coins|base", "Coins - base", EntityType::inAppPurchase, std::nullopt, "buy",
         "active"},
        {"com.example.one|inAppPurchase|coins|rent-7d", "Coins - rent-7d", EntityType::inAppPurchase, std::nullopt,
         "rent", "inactive"},
        {"com.example.one|inAppPurchase|coins|draft", "Coins - draft", EntityType::inAppPurchase, std::nullopt, "buy",
         "state_unspecified"},
        {"com.example.one|inAppPurchase|unlock", "unlock", EntityType::inAppPurchase, std::nullopt, std::nullopt,
         std::nullopt},
    };
    ASSERT_EQ(result.entities.size(), expected.size());
    const std::vector<ApplePricePoint> usaLadder
        = sortLadder(LocalAssetRepository(f.h.assets).loadAppleTerritories().back().points);  // "USA" sorts after "AUS"
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const PricingEntity& entity = result.entities[i];
        const Expected& want = expected[i];
        SCOPED_TRACE(want.id);
        EXPECT_EQ(entity.id, want.id);
        EXPECT_EQ(entity.name, want.name);
        EXPECT_EQ(entity.type, want.type);
        EXPECT_EQ(entity.platform, StorePlatform::google);
        EXPECT_EQ(entity.basePlanId, want.basePlanId);
        EXPECT_EQ(entity.purchaseOptionId,
                  want.optionType ? std::optional(split(want.id, "|").back()) : std::optional<std::string>());
        EXPECT_EQ(entity.purchaseOptionType, want.optionType);
        EXPECT_EQ(entity.purchaseOptionState, want.optionState);
        // The store product id is the third segment of the entity id, for example "premium" in
        // "com.example.one|subscription|premium|monthly".
        EXPECT_EQ(entity.storeProductId, split(want.id, "|")[2]);
        EXPECT_EQ(entity.storeResourceId, entity.storeProductId);
        EXPECT_EQ(entity.historicalPrices, (std::map<std::string, double>{}));
        EXPECT_EQ(entity.baseLadder, usaLadder);
        EXPECT_EQ(entity.connectionId, std::nullopt);
    }
    ASSERT_EQ(usaLadder.size(), 2u);
    // The asset listed 2.99 first; after sortLadder, 0.99 leads.
    EXPECT_EQ(usaLadder.front().customerPrice, 0.99);
}

TEST(GoogleCatalogue, BothListsAreReadPageByPage)
{
    struct Case {
        std::string collection;
        int count;
        std::function<void(FakeGooglePlay&, const std::string&)> add;
        std::string lastId;
    };
    // Page size 1000: 1001 subscriptions take pages of 1000 and 1, and 1500 products take 1000 and
    // 500.
    const std::vector<Case> cases{
        {"subscriptions", 1001,
         [](FakeGooglePlay& server, const std::string& id) {
             server.addSubscription(kPackage, subscription(kPackage, id, std::nullopt));
         },
         "com.example.one|subscription|p1000"},
        {"oneTimeProducts", 1500,
         [](FakeGooglePlay& server, const std::string& id) {
             server.addOneTimeProduct(kPackage, oneTimeProduct(kPackage, id, std::nullopt));
         },
         "com.example.one|inAppPurchase|p1499"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.collection);
        CatalogueFixture f;
        f.setManualPackages(kPackage);
        for (int number = 0; number < c.count; ++number) {
            c.add(f.h.server, "p" + std::to_string(number));
        }

        const GoogleFetchResult result = f.fetch();

        EXPECT_EQ(result.errors, std::vector<std::string>{});
        ASSERT_EQ(result.entities.size(), static_cast<std::size_t>(c.count));
        // The last id being the last one added shows the pages are joined in order.
        EXPECT_EQ(result.entities.back().id, c.lastId);
        std::vector<std::string> urls;
        for (const FakeAscRequest& request : f.h.server.requests()) {
            if (request.path == "/androidpublisher/v3/applications/com.example.one/" + c.collection) {
                urls.push_back(request.raw.url);
            }
        }
        ASSERT_EQ(urls.size(), 2u);
        EXPECT_EQ(urls[0],
                  "https://androidpublisher.test/androidpublisher/v3/applications/com.example.one/" + c.collection
                      + "?pageSize=1000");
        // The second page repeats the page size and adds the token from the first answer.
        EXPECT_TRUE(contains(urls[1], "?pageSize=1000&pageToken="));
    }
}

// Google may answer fewer items than pageSize asks; only an absent nextPageToken ends the list.
TEST(GoogleCatalogue, ShortPagesAreFollowedToTheLastToken)
{
    CatalogueFixture f;
    f.setManualPackages(kPackage);
    // The fake serves at most 50 items per page, so 120 items take 50 + 50 + 20, hence three GETs.
    f.h.server.setServedPageLimit(50);
    for (int number = 0; number < 120; ++number) {
        f.h.server.addSubscription(kPackage, subscription(kPackage, "p" + std::to_string(number), std::nullopt));
    }

    const GoogleFetchResult result = f.fetch();

    EXPECT_EQ(result.errors, std::vector<std::string>{});
    ASSERT_EQ(result.entities.size(), 120u);
    EXPECT_EQ(result.entities.front().id, "com.example.one|subscription|p0");
    EXPECT_EQ(result.entities.back().id, "com.example.one|subscription|p119");
    EXPECT_EQ(f.h.server.requestCount("GET", "/androidpublisher/v3/applications/com.example.one/subscriptions"), 3);
}

// A list whose next page cannot be read is an error naming how far it got, never a shorter list
// of the package's products.
TEST(GoogleCatalogue, AListThatCannotReachItsLastPageIsAnErrorNotAShorterList)
{
    const std::string subscriptionsPath = "/androidpublisher/v3/applications/com.example.one/subscriptions";
    const std::string prefix = "Error fetching subscriptions for com.example.one: The read of the subscriptions of "
                               "com.example.one stopped after ";
    struct Case {
        std::string name;
        std::function<void(FakeGooglePlay&)> script;
        std::string error;  // its start
        int requests;
    };
    // Every page from this answer hands back the same token, so the second page names a token
    // already followed, and the read stops after 2 pages and 2 items.
    const HttpResponse looping = FakeGooglePlay::jsonResponse(
        200,
        Json{{"subscriptions", Json::array({subscription(kPackage, "p-loop", std::nullopt)})},
             {"nextPageToken", "again"}});
    const HttpResponse failing = FakeGooglePlay::apiError(500, "Internal error encountered.", "backendError");
    const std::vector<Case> cases{
        {"a page token handed back twice",
         [&](FakeGooglePlay& server) {
             server.failNext("GET", subscriptionsPath, looping);
             server.failNext("GET", subscriptionsPath, looping);
         },
         prefix + "2 pages and 2 items: the next page is one already read.", 2},
        // The page's GET is tried three times, as any read, before the list gives up.
        {"a second page that fails",
         [&](FakeGooglePlay& server) {
             // The trailing 1 lets the first page through; the count of 4 GETs is that page plus
             // three tries of page 2.
             server.failNext("GET", subscriptionsPath, failing, 1);
             server.failNext("GET", subscriptionsPath, failing);
             server.failNext("GET", subscriptionsPath, failing);
         },
         prefix + "1 page and 50 items: page 2 failed: Google Play API request failed (HTTP 500)", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogueFixture f;
        f.setManualPackages(kPackage);
        f.h.server.setServedPageLimit(50);
        for (int number = 0; number < 120; ++number) {
            f.h.server.addSubscription(kPackage, subscription(kPackage, "p" + std::to_string(number), std::nullopt));
        }
        // A one-time product shows the other list is still read and kept when the subscription
        // list fails.
        f.h.server.addOneTimeProduct(kPackage, oneTimeProduct(kPackage, "coins", "Coins"));
        c.script(f.h.server);

        const GoogleFetchResult result = f.fetch();

        ASSERT_EQ(result.errors.size(), 1u);
        EXPECT_TRUE(result.errors[0].starts_with(c.error)) << result.errors[0];
        EXPECT_EQ(f.h.server.requestCount("GET", subscriptionsPath), c.requests);
        // No subscription of the part that was read; the one-time products are the package's all.
        ASSERT_EQ(result.entities.size(), 1u);
        EXPECT_EQ(result.entities[0].id, "com.example.one|inAppPurchase|coins");
    }
}

TEST(GoogleCatalogue, FailedListsBecomeErrorTexts)
{
    const std::string subscriptionsPath = "/androidpublisher/v3/applications/com.example.one/subscriptions";
    const std::string productsPath = "/androidpublisher/v3/applications/com.example.one/oneTimeProducts";
    struct Case {
        std::string name;
        std::function<void(FakeGooglePlay&)> script;
        std::vector<std::string> errors;
        std::vector<std::string> reportContexts;
    };
    const std::vector<Case> cases{
        {"unknown package on both lists",
         [](FakeGooglePlay&) {},
         {"Package not found: com.example.missing"},
         {"Google Play - Fetch Subscriptions Failed", "Google Play - Fetch One-Time Products Failed"}},
        {"server error on subscriptions that outlasts the retries",
         [&](FakeGooglePlay& server) {
             // Three failures outlast every try of the one request, so the error reaches the
             // result.
             for (int attempt = 0; attempt < 3; ++attempt) {
                 server.failNext("GET", subscriptionsPath,
                                 FakeGooglePlay::apiError(500, "Internal error encountered.", "backendError"));
             }
         },
         {"Error fetching subscriptions for com.example.one: Google Play API request failed (HTTP 500): Internal "
          "error encountered."},
         {"Google Play - Fetch Subscriptions Failed"}},
        {"permission denied on one-time products only",
         [&](FakeGooglePlay& server) { server.failNext("GET", productsPath, FakeGooglePlay::permissionDenied()); },
         {},
         {"Google Play - Fetch One-Time Products Failed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogueFixture f;
        f.h.server.addPackage(kPackage);
        // Picks the package by the case's name, so renaming that case silently changes what it
        // tests.
        f.setManualPackages(c.name == "unknown package on both lists" ? "com.example.missing" : kPackage);
        f.h.server.addOneTimeProduct(kPackage, oneTimeProduct(kPackage, "coins", "Coins"));
        c.script(f.h.server);

        const GoogleFetchResult result = f.fetch();

        EXPECT_EQ(result.errors, c.errors);
        std::vector<std::string> contexts;
        // Each failed list is reported separately, in the order the lists are read.
        for (const auto& report : f.h.errorLogger.apiErrors()) {
            contexts.push_back(report.context);
        }
        EXPECT_EQ(contexts, c.reportContexts);
    }
}

TEST(GoogleCatalogue, TheSubscriptionFailureReportNamesTheCall)
{
    CatalogueFixture f;
    f.setManualPackages("com.example.missing");

    (void)f.fetch();

    // One report per list, subscriptions first.
    ASSERT_EQ(f.h.errorLogger.apiErrors().size(), 2u);
    const auto& report = f.h.errorLogger.apiErrors().front();
    EXPECT_EQ(report.endpoint, "monetization.subscriptions.list(com.example.missing)");
    EXPECT_EQ(report.statusCode, 404);
    EXPECT_EQ(report.error, "Google Play API request failed (HTTP 404): Package not found: com.example.missing.");
    EXPECT_EQ(f.h.errorLogger.apiErrors().back().endpoint, "monetization.onetimeproducts.list(com.example.missing)");
}

TEST(GoogleCatalogue, ANullItemIsReadAgainLeniently)
{
    CatalogueFixture f;
    f.setManualPackages(kPackage);
    f.h.server.addOneTimeProduct(kPackage, oneTimeProduct(kPackage, "coins", "Coins"));
    // A null item, an object with a null listing and a plain string are each malformed, and each
    // is skipped on the lenient reread.
    f.h.server.addOneTimeProduct(kPackage, Json(nullptr));
    Json nullListing = oneTimeProduct(kPackage, "broken", "Broken");
    nullListing["listings"] = Json::array({Json(nullptr)});
    f.h.server.addOneTimeProduct(kPackage, nullListing);
    f.h.server.addOneTimeProduct(kPackage, Json("not an object"));
    f.h.server.addOneTimeProduct(kPackage, oneTimeProduct(kPackage, "gems", "Gems"));

    const GoogleFetchResult result = f.fetch();

    EXPECT_EQ(result.errors, std::vector<std::string>{});
    EXPECT_EQ(test::idsOf(result.entities),
              (std::vector<std::string>{"com.example.one|inAppPurchase|coins", "com.example.one|inAppPurchase|gems"}));
    // Two GETs: the first, whose strict read fails, and the lenient retry.
    EXPECT_EQ(f.h.server.requestCount("GET", "/androidpublisher/v3/applications/com.example.one/oneTimeProducts"), 2);
    EXPECT_TRUE(f.logged("⚠️  One-time products API returned malformed item(s) for com.example.one. Retrying with "
                         "null-safe parser."));
    EXPECT_TRUE(f.logged("⚠️  Skipped 3 malformed one-time product item(s) for com.example.one."));
    // Skipped items are logged only, never reported as API errors.
    EXPECT_TRUE(f.h.errorLogger.apiErrors().empty());
}

TEST(GoogleCatalogue, TheLenientReaderAnswers)
{
    const std::string path = "/androidpublisher/v3/applications/com.example.one/oneTimeProducts";
    struct Case {
        std::string name;
        HttpResponse retry;
        std::vector<std::string> ids;
        std::string failure;
    };
    // Each case replaces only the retry; the trailing 1 leaves the first GET to serve the null
    // item, so the strict read fails.
    const std::vector<Case> cases{
        {"204", HttpResponse{.status = 204}, {}, ""},
        {"blank body", HttpResponse{.status = 200, .body = "  "}, {}, ""},
        {"list that is not a list", FakeGooglePlay::jsonResponse(200, Json{{"oneTimeProducts", 5}}), {}, ""},
        {"error status",
         FakeGooglePlay::apiError(400, "Request contains an invalid argument.", "badRequest"),
         {},
         "Failed to list one-time products for com.example.one (HTTP 400): Request contains an invalid argument."},
        {"body that is not an object",
         FakeGooglePlay::jsonResponse(200, Json::array()),
         {},
         "FormatException: Unexpected one-time products payload shape"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogueFixture f;
        f.setManualPackages(kPackage);
        // The only item is null, so no case can produce entities.
        f.h.server.addOneTimeProduct(kPackage, Json(nullptr));
        f.h.server.failNext("GET", path, c.retry, 1);

        const GoogleFetchResult result = f.fetch();

        EXPECT_EQ(test::idsOf(result.entities), c.ids);
        // Whatever the lenient read meets, the result carries no error text; only the error logger
        // can show a failure.
        EXPECT_EQ(result.errors, std::vector<std::string>{});
        if (c.failure.empty()) {
            EXPECT_TRUE(f.h.errorLogger.apiErrors().empty());
        } else {
            ASSERT_EQ(f.h.errorLogger.apiErrors().size(), 1u);
            EXPECT_EQ(f.h.errorLogger.apiErrors().front().error, c.failure);
        }
    }
}

TEST(GoogleCatalogue, NoCredentialsGiveTheSingleAuthClientError)
{
    // No key file, so the auth client cannot be built.
    CatalogueFixture f(false);

    const GoogleFetchResult result = f.fetch();

    EXPECT_EQ(
        result,
        (GoogleFetchResult{.entities = {},
                           .errors = {"ERROR: Failed to create auth client. Check service account credentials."}}));
    // The failure comes before any network call.
    EXPECT_TRUE(f.h.server.requests().empty());
}

TEST(GoogleCatalogue, NoManualNamesAndNoProjectGiveAnEmptyResult)
{
    CatalogueFixture f;
    // Replaces the fixture's key file with one whose project_id is erased.
    f.storeKeyFileWithoutProject();
    f.h.server.addApp(kPackage, "One");

    const GoogleFetchResult result = f.fetch();

    EXPECT_EQ(result, GoogleFetchResult{});
    // Without a project, discovery is skipped entirely rather than searched with an empty id.
    EXPECT_EQ(f.h.server.requestCount("GET", "/v1beta1/apps:search"), 0);
    EXPECT_TRUE(f.logged("Project ID from service account: (none)"));
    EXPECT_TRUE(f.logged("❌ ERROR: No packages found!"));
}

TEST(GoogleCatalogue, AClientDestroyedWhileReadingTouchesNothing)
{
    CatalogueFixture f;
    f.setManualPackages(kPackage);
    f.h.server.addSubscription(kPackage, subscription(kPackage, "premium", "Premium"));
    // A client of its own, built from the harness's parts, so it can be destroyed while the
    // harness lives on.
    auto client
        = std::make_unique<GooglePlayClient>(f.h.tokenStore, f.h.assetRepository, f.h.server, f.h.errorLogger,
                                             f.h.clock, f.h.sleeper, f.h.quentra, GoogleClientHarness::testEndpoints());
    // Both reads are started before the client is destroyed.
    QCoro::Task<GoogleFetchResult> catalogue = client->fetchEntities(kConnection);
    QCoro::Task<std::vector<StorePrice>> prices = client->fetchCurrentPrices(PricingEntity{
        .id = "com.example.one|subscription|premium", .type = EntityType::subscription, .connectionId = kConnection});
    client.reset();

    // The catalogue read turns the closed client into an error text, while the price read throws
    // StateError.
    EXPECT_EQ(waitFor(std::move(catalogue)).errors,
              std::vector<std::string>{"The Google Play client was closed before the read finished"});
    EXPECT_THROW(waitFor(std::move(prices)), StateError);
}

TEST(GoogleCatalogue, AMissingLadderAssetThrows)
{
    GoogleClientHarness h;
    h.storeConnectionKeyFile(kConnection);
    // A file root without the asset, so the run does not depend on the working directory.
    LocalAssetRepository noLadders(h.assets, std::filesystem::path("/nonexistent/ferrolin-assets"));
    GooglePlayClient client(h.tokenStore, noLadders, h.server, h.errorLogger, h.clock, h.sleeper, h.quentra,
                            GoogleClientHarness::testEndpoints());

    // A missing ladder is thrown as AssetError, not turned into an error text.
    EXPECT_THROW(waitFor(client.fetchEntities(kConnection)), AssetError);
}

}  // namespace
}  // namespace ferrolin
