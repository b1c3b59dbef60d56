#include "services/apple/apple_catalogue_sync.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/apple_client_harness.h"
#include "fakes/fake_app_icon_lookup.h"
#include "fakes/fake_asc_products.h"
#include "fakes/task_test_support.h"
#include "foundation/errors.h"
#include "foundation/log.h"
#include "models/pricing_entity.h"
#include "services/apple/apple_api_exception.h"

namespace ferrolin {
namespace {

using namespace std::chrono_literals;

constexpr const char* kConnectionId = "conn-1";

Json app(const std::string& id, const std::optional<std::string>& bundleId, const std::string& name)
{
    Json attributes{{"name", name}, {"sku", "SKU-" + id}, {"primaryLocale", "en-US"}};
    if (bundleId) {
        attributes["bundleId"] = *bundleId;
    }
    return Json{{"type", "apps"}, {"id", id}, {"attributes", attributes}};
}

Json inAppPurchase(const std::string& id, const std::string& productId, const std::optional<std::string>& kind,
                   const std::string& name)
{
    Json attributes{{"name", name}, {"productId", productId}, {"state", "APPROVED"}};
    if (kind) {
        attributes["inAppPurchaseType"] = *kind;
    }
    return Json{{"type", "inAppPurchases"}, {"id", id}, {"attributes", attributes}};
}

Json group(const std::string& id)
{
    return Json{{"type", "subscriptionGroups"}, {"id", id}, {"attributes", Json{{"referenceName", "Group " + id}}}};
}

// "id · name · type · product id · resource id · free" of an entity, "-" for an absent value.
std::string summary(const PricingEntity& entity)
{
    const auto text = [](const std::optional<std::string>& value) { return value.value_or("-"); };
    return entity.id + " · " + entity.name + " · " + std::string(name(entity.type)) + " · "
        + text(entity.storeProductId) + " · " + text(entity.storeResourceId) + " · "
        + (entity.isFreeApp ? (*entity.isFreeApp ? "free" : "paid") : "-");
}

std::vector<std::string> summaries(const AppleFetchResult& result)
{
    std::vector<std::string> lines;
    for (const PricingEntity& entity : result.entities) {
        lines.push_back(summary(entity));
    }
    return lines;
}

struct CatalogueFixture {
    AppleClientHarness h;  // now is 2026-03-01 12:00 UTC
    FakeAscProducts products{h.server};
    FakeAppIconLookup lookup{h.server};
    ScopedLogCapture capture;

    CatalogueFixture() { h.storeConnectionCredentials(kConnectionId); }

    AppleFetchResult fetch() { return waitFor(h.client.fetchEntities(kConnectionId)); }

    [[nodiscard]] std::vector<std::string> linesStartingWith(const std::string& prefix)
    {
        std::vector<std::string> lines;
        for (const std::string& line : capture.sink().messages("AppleClient")) {
            if (line.starts_with(prefix)) {
                lines.push_back(line);
            }
        }
        return lines;
    }
};

TEST(AppleCatalogueSync, ReadsEveryKindOfProductOfEachAppInAppOrder)
{
    CatalogueFixture f;
    // Listed out of name order: the catalogue asks for apps sorted by name.
    f.h.server.addApp(app("1500000002", std::nullopt, "Beta"));
    f.h.server.addApp(app("1500000001", "com.example.alpha", "Alpha"));

    f.products.addSubscriptionGroup("1500000001", group("g1"));
    f.products.addSubscriptionGroup("1500000001", group("g2"));
    f.products.addSubscription("g1", FakeAscProducts::subscription("6450000001", "com.example.alpha.pro"));
    f.products.addSubscription("g1", FakeAscProducts::subscription("6450000002", "com.example.alpha.plus"));
    f.products.addSubscription("g2", FakeAscProducts::subscription("6450000001", "com.example.alpha.pro"));

    const std::vector<Json> purchases{
        inAppPurchase("6460000001", "com.example.alpha.coins", "CONSUMABLE", "Coins"),
        inAppPurchase("6460000002", "com.example.alpha.unlock", "NON_CONSUMABLE", "Unlock"),
        inAppPurchase("6460000003", "com.example.alpha.season", "NON_RENEWING_SUBSCRIPTION", "Season"),
        inAppPurchase("6460000004", "com.example.alpha.auto", "AUTO_RENEWABLE_SUBSCRIPTION", "Auto"),
        inAppPurchase("6460000005", "com.example.alpha.mystery", std::nullopt, "Mystery"),
        inAppPurchase("6460000006", "com.example.alpha.coins", "CONSUMABLE", "Coins again"),
        inAppPurchase("6460000077", "", "CONSUMABLE", ""),
    };
    for (const Json& purchase : purchases) {
        f.products.addInAppPurchase("1500000001", purchase);
    }
    f.products.addAppPriceSchedule("1500000001", "1500000001");
    f.products.addAppManualPrice("1500000001", "USA", "0.99", std::nullopt, std::nullopt);
    // Beta has no price schedule: 404, and no line about it.
    f.products.addInAppPurchase("1500000002", inAppPurchase("6460000101", "com.example.beta.tip", "CONSUMABLE", "Tip"));

    f.lookup.addApp("com.example.alpha",
                    {.url512 = "https://icons.example/alpha-512.png", .url100 = "https://icons.example/alpha-100.png"});
    f.lookup.addApp("1500000002", {.url512 = std::nullopt, .url100 = "https://icons.example/beta-100.png"});

    const AppleFetchResult result = f.fetch();

    EXPECT_EQ(summaries(result),
              (std::vector<std::string>{
                  "com.example.alpha|subscription|com.example.alpha.pro · com.example.alpha.pro · subscription · "
                  "com.example.alpha.pro · 6450000001 · -",
                  "com.example.alpha|subscription|com.example.alpha.plus · com.example.alpha.plus · subscription · "
                  "com.example.alpha.plus · 6450000002 · -",
                  "com.example.alpha|inAppPurchase|com.example.alpha.coins · Coins · inAppPurchase · "
                  "com.example.alpha.coins · 6460000001 · -",
                  "com.example.alpha|inAppPurchase|com.example.alpha.unlock · Unlock · inAppPurchase · "
                  "com.example.alpha.unlock · 6460000002 · -",
                  "com.example.alpha|nonRenewingSubscription|com.example.alpha.season · Season · "
                  "nonRenewingSubscription · com.example.alpha.season · 6460000003 · -",
                  "com.example.alpha|inAppPurchase|com.example.alpha.mystery · Mystery · inAppPurchase · "
                  "com.example.alpha.mystery · 6460000005 · -",
                  "com.example.alpha|inAppPurchase|6460000077 · 6460000077 · inAppPurchase · - · 6460000077 · -",
                  "com.example.alpha|appPrice|base · \u2068Alpha\u2069 App Price · appPrice · - · - · paid",
                  "1500000002|inAppPurchase|com.example.beta.tip · Tip · inAppPurchase · com.example.beta.tip · "
                  "6460000101 · -",
              }));
    for (const PricingEntity& entity : result.entities) {
        EXPECT_EQ(entity.platform, StorePlatform::apple);
        EXPECT_EQ(entity.baseLadder, (std::vector<ApplePricePoint>{{"usa-1", 0.99}, {"usa-2", 1.99}}));
        EXPECT_EQ(entity.historicalPrices, (std::map<std::string, double>{}));
        EXPECT_EQ(entity.connectionId, std::nullopt);
    }
    EXPECT_EQ(result.metadata,
              (std::map<std::string, AppMetadata>{
                  {"1500000002",
                   {"1500000002", "Beta", "1500000002", StorePlatform::apple, "https://icons.example/beta-100.png",
                    std::nullopt, std::nullopt}},
                  {"com.example.alpha",
                   {"com.example.alpha", "Alpha", "com.example.alpha", StorePlatform::apple,
                    "https://icons.example/alpha-512.png", std::nullopt, std::nullopt}},
              }));
    EXPECT_EQ(f.h.server.requests().front().raw.url,
              "https://api.appstoreconnect.apple.com/v1/apps?limit=200&sort=name");
    EXPECT_EQ(f.linesStartingWith("ASC fetch app price schedules failed"), std::vector<std::string>{});
}

TEST(AppleCatalogueSync, AnAppIsFreeUnlessAPaidPriceIsInEffectToday)
{
    struct Entry {
        std::string price;
        std::optional<std::string> start;
        std::optional<std::string> end;
    };
    struct Case {
        std::string name;
        std::vector<Entry> entries;
        bool free;
    };
    const std::vector<Case> cases{
        {"an entry at 0.99 in effect", {{"0.99", "2025-01-01", std::nullopt}}, false},
        {"only a price of 0.00", {{"0.00", std::nullopt, std::nullopt}}, true},
        {"a paid price only from tomorrow",
         {{"0.0", std::nullopt, "2026-03-02"}, {"0.99", "2026-03-02", std::nullopt}},
         true},
        {"a paid price that ended yesterday",
         {{"1.99", "2025-01-01", "2026-02-28"}, {"0", "2026-02-28", std::nullopt}},
         true},
        {"a paid price ending today is still in effect", {{"2.99", std::nullopt, "2026-03-01"}}, false},
        {"no manual price at all", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogueFixture f;
        f.h.server.addApp(app("1500000001", "com.example.alpha", "Alpha"));
        f.products.addAppPriceSchedule("1500000001", "1500000001");
        for (const Entry& entry : c.entries) {
            f.products.addAppManualPrice("1500000001", "USA", entry.price, entry.start, entry.end);
        }

        const AppleFetchResult result = f.fetch();

        ASSERT_EQ(result.entities.size(), 1u);
        EXPECT_EQ(result.entities[0].isFreeApp, c.free);
    }
}

TEST(AppleCatalogueSync, AppleDatesReadAsCalendarDates)
{
    struct Case {
        Json value;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases{
        {"2026-03-01", "2026-03-01"},
        {" 2026-03-01 ", "2026-03-01"},
        {"2026-03-01T23:30:00", "2026-03-01"},
        {"2026-03-01T23:30:00-05:00", "2026-03-02"},
        {"", std::nullopt},
        {"tomorrow", std::nullopt},
        {Json(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(AppleCatalogueSync::parseAppleDate(c.value), c.expected);
    }
}

TEST(AppleCatalogueSync, ProductReadsOfAllAppsRunAtOnceAndFailuresStayWithTheirApp)
{
    CatalogueFixture f;
    for (int i = 0; i < 10; ++i) {
        const std::string appId = "15000000" + std::to_string(10 + i);
        const std::string groupId = "g" + std::to_string(i);
        f.h.server.addApp(app(appId, "com.example.app" + std::to_string(i), "App " + std::to_string(i)));
        f.products.addSubscriptionGroup(appId, group(groupId));
        f.products.addSubscription(
            groupId,
            FakeAscProducts::subscription("64500000" + std::to_string(10 + i), "com.example.sub" + std::to_string(i)));
        f.products.addInAppPurchase(appId,
                                    inAppPurchase("64600000" + std::to_string(10 + i),
                                                  "com.example.coins" + std::to_string(i), "CONSUMABLE", "Coins"));
        f.lookup.addApp("com.example.app" + std::to_string(i),
                        {.url512 = "https://icons.example/" + std::to_string(i)});
    }
    f.h.server.enqueue("GET", "/v1/subscriptionGroups/g3/subscriptions",
                       FakeAppStoreConnect::errorResponse(403, "FORBIDDEN_ERROR", "This request is forbidden.",
                                                          "The API key in use does not allow this request"));
    f.h.server.enqueueHang("GET", "/lookup");

    f.h.server.holdResponses();
    QCoro::Task<AppleFetchResult> sync = f.h.client.fetchEntities(kConnectionId);
    waitFor(f.h.clientSleeper.sleep(0ms));
    ASSERT_EQ(f.h.server.heldCount(), 1);  // the app list
    f.h.server.releaseResponses();
    f.h.server.holdResponses();
    for (int turn = 0; turn < 20 && f.h.server.heldCount() < 20; ++turn) {
        waitFor(f.h.clientSleeper.sleep(0ms));
    }
    // Every app's first product read and every icon lookup are out before any answer.
    EXPECT_EQ(f.h.server.heldCount(), 20);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(f.h.server.requestCount("GET", "/v1/apps/15000000" + std::to_string(10 + i) + "/subscriptionGroups"),
                  1);
    }
    f.h.server.releaseResponses();
    const AppleFetchResult result = waitFor(std::move(sync));

    std::vector<std::string> app3;
    for (const PricingEntity& entity : result.entities) {
        if (entity.id.starts_with("com.example.app3|")) {
            app3.push_back(entity.id);
        }
    }
    EXPECT_EQ(app3, std::vector<std::string>{"com.example.app3|inAppPurchase|com.example.coins3"});
    EXPECT_EQ(result.entities.size(), 19u);
    ASSERT_EQ(result.unreadParts.size(), 1u);
    EXPECT_EQ(result.unreadParts[0].bundleId, "com.example.app3");
    EXPECT_EQ(f.linesStartingWith("ASC subscription group fetch failed for ").size(), 1u);
    EXPECT_TRUE(f.linesStartingWith("ASC subscription group fetch failed for ")[0].starts_with(
        "ASC subscription group fetch failed for com.example.app3: Failed to fetch /v1/subscriptionGroups/g3/"
        "subscriptions (HTTP 403)."));

    // The lookup that never answered ends after its 5 s; only its app lacks an icon.
    ASSERT_EQ(result.metadata.size(), 10u);
    const auto withoutIcon
        = std::ranges::count_if(result.metadata, [](const auto& entry) { return !entry.second.iconAsset.has_value(); });
    EXPECT_EQ(withoutIcon, 1);
    const std::vector<std::chrono::milliseconds>& waits = f.h.serverSleeper.waits();
    EXPECT_NE(std::ranges::find(waits, 5000ms), waits.end());
    EXPECT_EQ(f.linesStartingWith("Failed to fetch app icon for ").size(), 1u);
}

TEST(AppleCatalogueSync, AFailedReadNamesItsPartOfTheAppInsteadOfEmptyingIt)
{
    const HttpResponse forbidden = FakeAppStoreConnect::errorResponse(
        403, "FORBIDDEN_ERROR", "This request is forbidden.", "The API key in use does not allow this request");
    using Types = std::vector<EntityType>;
    struct Case {
        std::string name;
        std::string failingPath;
        Types unreadTypes;
        std::vector<std::string> read;
    };
    const std::string pro = "com.example.alpha|subscription|com.example.alpha.pro";
    const std::string coins = "com.example.alpha|inAppPurchase|com.example.alpha.coins";
    const std::string appPrice = "com.example.alpha|appPrice|base";
    const std::vector<Case> cases{
        {"the subscription groups",
         "/v1/apps/1500000001/subscriptionGroups",
         Types{EntityType::subscription},
         {coins, appPrice}},
        {"one group's subscriptions",
         "/v1/subscriptionGroups/g1/subscriptions",
         Types{EntityType::subscription},
         {coins, appPrice}},
        {"the in-app purchases",
         "/v1/apps/1500000001/inAppPurchasesV2",
         Types{EntityType::inAppPurchase, EntityType::nonRenewingSubscription},
         {pro, appPrice}},
        {"the app price schedule",
         "/v1/apps/1500000001/relationships/appPriceSchedule",
         Types{EntityType::appPrice},
         {pro, coins}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogueFixture f;
        f.h.server.addApp(app("1500000001", "com.example.alpha", "Alpha"));
        f.h.server.addApp(app("1500000002", "com.example.beta", "Beta"));
        f.products.addSubscriptionGroup("1500000001", group("g1"));
        f.products.addSubscription("g1", FakeAscProducts::subscription("6450000001", "com.example.alpha.pro"));
        f.products.addInAppPurchase("1500000001",
                                    inAppPurchase("6460000001", "com.example.alpha.coins", "CONSUMABLE", "Coins"));
        f.products.addAppPriceSchedule("1500000001", "1500000001");
        f.products.addInAppPurchase("1500000002",
                                    inAppPurchase("6460000101", "com.example.beta.tip", "CONSUMABLE", "Tip"));
        f.h.server.enqueue("GET", c.failingPath, forbidden);

        const AppleFetchResult result = f.fetch();

        std::vector<std::string> expected = c.read;
        expected.push_back("com.example.beta|inAppPurchase|com.example.beta.tip");
        std::vector<std::string> ids;
        for (const PricingEntity& entity : result.entities) {
            ids.push_back(entity.id);
        }
        EXPECT_EQ(ids, expected);
        ASSERT_EQ(result.unreadParts.size(), 1u);
        EXPECT_EQ(result.unreadParts[0].bundleId, "com.example.alpha");
        EXPECT_EQ(result.unreadParts[0].types, c.unreadTypes);
        EXPECT_TRUE(result.unreadParts[0].error.starts_with("Failed to fetch " + c.failingPath + " (HTTP 403)."))
            << result.unreadParts[0].error;
    }
}

TEST(AppleCatalogueSync, ReadsEveryPageOfTheAppList)
{
    CatalogueFixture f;
    for (int i = 0; i < 201; ++i) {
        const std::string id = std::to_string(1500000000 + i);
        f.h.server.addApp(app(id, "com.example.app" + id, "App " + id));
    }

    const AppleFetchResult result = f.fetch();

    EXPECT_EQ(result.metadata.size(), 201u);
    EXPECT_TRUE(result.metadata.contains("com.example.app1500000200"));
    EXPECT_EQ(f.h.server.requestCount("GET", "/v1/apps"), 2);
    EXPECT_TRUE(result.unreadParts.empty());
}

TEST(AppleCatalogueSync, AnAuthorizationFailureReconnectsOnceFromStoredCredentials)
{
    CatalogueFixture f;
    const HttpResponse unauthorized = FakeAppStoreConnect::errorResponse(
        401, "NOT_AUTHORIZED", "Authentication credentials are missing or invalid.",
        "Provide a properly configured and signed bearer token, and make sure that it has not expired.");
    // Each attempt's token source signs anew once after a 401; the key itself is refused.
    for (int i = 0; i < 4; ++i) {
        f.h.server.enqueue("GET", "/v1/apps", unauthorized);
    }

    EXPECT_THROW((void)f.fetch(), AppleApiException);

    const auto key = [](const char* name) {
        return SecureTokenStore::connectionTokenKey(kConnectionId, name, StorePlatform::apple);
    };
    EXPECT_EQ(f.h.tokenStore.savedKeys(),
              (std::vector<std::string>{key("key_id"), key("issuer_id"), key("private_key"), "apple_key_id",
                                        "apple_issuer_id", "apple_private_key"}));
    EXPECT_EQ(f.h.tokenStore.values().at("apple_key_id"), AppleClientHarness::kKeyId);
    EXPECT_EQ(f.h.server.requestCount("GET", "/v1/apps"), 4);
    EXPECT_EQ(f.linesStartingWith("ASC fetchEntities failed with a reconnectable auth/agreement error for connection "
                                  "conn-1. Reconnecting from stored credentials and retrying once.")
                  .size(),
              1u);
}

TEST(AppleCatalogueSync, OnlyAuthorizationAndAgreementFailuresReconnect)
{
    const auto apiError = [](int status, const std::string& body) {
        return std::make_exception_ptr(
            AppleApiException("Failed to fetch /v1/apps (HTTP " + std::to_string(status) + "). " + body,
                              "https://api.appstoreconnect.apple.com/v1/apps", "/v1/apps", status, body, {}));
    };
    struct Case {
        std::string name;
        std::exception_ptr error;
        bool reconnects;
    };
    const std::vector<Case> cases{
        {"a 401", apiError(401, "{}"), true},
        {"not_authorized in lower case", apiError(403, R"({"errors":[{"code":"not_authorized"}]})"), true},
        {"a missing agreement",
         apiError(403, R"({"errors":[{"code":"FORBIDDEN.REQUIRED_AGREEMENTS_MISSING_OR_EXPIRED"}]})"), true},
        {"a 403 naming no agreement", apiError(403, R"({"errors":[{"code":"FORBIDDEN_ERROR"}]})"), false},
        {"another error naming NOT_AUTHORIZED", std::make_exception_ptr(Exception("Not_Authorized by the proxy")),
         true},
        {"another error naming HTTP 401", std::make_exception_ptr(Exception("upstream said http 401")), true},
        {"another error", std::make_exception_ptr(Exception("Timeout while fetching /v1/apps after 45s")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppStoreConnectClient::shouldRetryFetchEntitiesAfterReconnect(c.error), c.reconnects);
    }
}

TEST(AppleCatalogueSync, FailuresThatCannotReconnectReachTheCallerAtOnce)
{
    struct Case {
        std::string name;
        std::string connectionId;
        int status;
        std::string code;
        int requests;  // a 401 is sent once more with a new signature
    };
    const std::vector<Case> cases{
        {"a 403 naming no agreement", kConnectionId, 403, "FORBIDDEN_ERROR", 1},
        {"a blank connection id", "   ", 401, "NOT_AUTHORIZED", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogueFixture f;
        for (const char* legacy : {"apple_key_id", "apple_issuer_id", "apple_private_key"}) {
            f.h.tokenStore.put(legacy,
                               f.h.tokenStore.values().at(SecureTokenStore::connectionTokenKey(
                                   kConnectionId, std::string(legacy).substr(6), StorePlatform::apple)));
        }
        for (int i = 0; i < c.requests; ++i) {
            f.h.server.enqueue("GET", "/v1/apps",
                               FakeAppStoreConnect::errorResponse(c.status, c.code, "Refused", "No."));
        }

        EXPECT_THROW((void)waitFor(f.h.client.fetchEntities(c.connectionId)), AppleApiException);
        EXPECT_TRUE(f.h.tokenStore.savedKeys().empty());
        EXPECT_EQ(f.h.server.requestCount("GET", "/v1/apps"), c.requests);
    }
}

}  // namespace
}  // namespace ferrolin
