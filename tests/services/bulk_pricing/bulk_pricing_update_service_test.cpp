/*
 * Tests a bulk pricing service that turns price drafts into per-territory rows, builds a preview
 * over a catalogue, and applies it store by store. The fixture feeds it an in-memory ladder and
 * purchasing-power index, a fake HTTP client that serves exchange rates, a fixed clock and fake
 * Apple and Google store clients. Rows are built with buildRowsForDraft, gathered into a preview
 * with buildPreview, then applyPreview hands each ready item to a writer that calls the store
 * result adapters and records success. Each apply is watched through an observer whose calls are
 * collected as text, so tests can check both the result and the order of reported progress.
 */
#include "services/bulk_pricing/bulk_pricing_update_service.h"

#include <gtest/gtest.h>

#include "../../support/core_test_support.h"
#include "fakes/fake_apple_client.h"
#include "fakes/fake_google_client.h"
#include "fakes/fake_http_client.h"
#include "fakes/memory_asset_bundle.h"
#include "fakes/task_test_support.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/number_text.h"
#include "logic/code_texts.h"
#include "services/store_price_update_result_adapters.h"

namespace ferrolin {
namespace {

// Points out of order, so that matching has to sort them.
constexpr const char* kLadders = R"({"territories": [
  {"countryCode": "USA", "countryName": "United States", "currencyCode": "USD",
   "points": [{"id": "usa-2", "customerPrice": 2.0}, {"id": "usa-1", "customerPrice": 1.0},
              {"id": "usa-10", "customerPrice": 10.0}]},
  {"countryCode": "FRA", "countryName": "France", "currencyCode": "EUR",
   "points": [{"id": "fra-0_9", "customerPrice": 0.9}, {"id": "fra-1_8", "customerPrice": 1.8},
              {"id": "fra-7_2", "customerPrice": 7.2}]},
  {"countryCode": "DEU", "countryName": "Germany", "currencyCode": "EUR",
   "points": [{"id": "deu-0_5", "customerPrice": 0.5}, {"id": "deu-5_4", "customerPrice": 5.4}]},
  {"countryCode": "GBR", "countryName": "United Kingdom", "currencyCode": "GBP",
   "points": [{"id": "gbr-0_8", "customerPrice": 0.8}, {"id": "gbr-8", "customerPrice": 8.0}]}
]})";
// Purchasing-power index keyed by two-letter country codes, while the ladders use three-letter
// codes; the Google test relies on both forms being accepted. France's 0.8 and Germany's 0.6 are
// the factors in the worked prices below.
constexpr const char* kIndex = R"({"US": {"ppp": 1.0, "year": 2024}, "FR": {"ppp": 0.8, "year": 2024},
  "DE": {"ppp": 0.6, "year": 2024}, "GB": {"ppp": 1.0, "year": 2024}})";

// The name carries surrounding spaces, and the preview test expects its display name as "Pro", so
// names are trimmed before display.
PricingEntity appleSubscription()
{
    return PricingEntity{.id = "com.app|subscription|pro",
                         .name = " Pro ",
                         .type = EntityType::subscription,
                         .platform = StorePlatform::apple,
                         .storeProductId = "pro.monthly",
                         .connectionId = "c1"};
}

// No storeProductId is set, so draftFor takes the product id "coins" from the last segment of the
// entity id.
PricingEntity appleInAppPurchase()
{
    return PricingEntity{.id = "com.app|inAppPurchase|coins",
                         .name = "Coins",
                         .type = EntityType::inAppPurchase,
                         .platform = StorePlatform::apple,
                         .connectionId = "c1"};
}

// The empty name makes displays fall back to the draft's product name, which is why apply progress
// reports this product as "Draft name".
PricingEntity googleSubscription()
{
    return PricingEntity{.id = "com.game|subscription|vip|monthly",
                         .name = "",
                         .type = EntityType::subscription,
                         .platform = StorePlatform::google,
                         .storeProductId = "vip",
                         .basePlanId = "monthly",
                         .connectionId = "g1"};
}

// Builds a draft that matches the entity: appId is the id up to the first '|', and productId is
// the store product id or the id's last segment. For "com.app|inAppPurchase|coins" that gives
// appId "com.app" and productId "coins"; for the Google entity it gives "vip".
BulkPricingTemplateDraft draftFor(const PricingEntity& entity, std::optional<double> price)
{
    return BulkPricingTemplateDraft{.platform = entity.platform,
                                    .appId = entity.id.substr(0, entity.id.find('|')),
                                    .productName = "Draft name",
                                    .productId
                                    = entity.storeProductId.value_or(entity.id.substr(entity.id.rfind('|') + 1)),
                                    .productType = entity.type,
                                    .newUsBasePrice = price};
}

// The price of the row of one territory, none when there is no such row.
std::optional<double> newPriceIn(const std::vector<TerritoryPricing>& rows, const std::string& iso3)
{
    // Only the first row with the code counts, so a missing territory and a row without a new
    // price both give nullopt.
    for (const TerritoryPricing& row : rows) {
        if (row.iso3Code == iso3) {
            return row.newPricePoint ? std::optional(row.newPricePoint->customerPrice) : std::nullopt;
        }
    }
    return std::nullopt;
}

// Keeps row order, so tests comparing these lists also check the order the service sorted the rows
// into.
std::vector<std::string> codesOf(const std::vector<TerritoryPricing>& rows)
{
    std::vector<std::string> codes;
    for (const TerritoryPricing& row : rows) {
        codes.push_back(row.iso3Code);
    }
    return codes;
}

// Members are initialised in declaration order: the bundle before the asset repository, the HTTP
// fake before the rate repository, and the clock before the service whose clock lambda reads it.
class BulkPricingUpdateServiceTest : public testing::Test {
protected:
    // The constructor fills the assets and installs the rate server before any test body runs, so
    // every service call sees the same ladders, index and rates.
    BulkPricingUpdateServiceTest()
    {
        bundle_.put(LocalAssetRepository::kSubscriptionLadderAsset, kLadders);
        bundle_.put(LocalAssetRepository::kPppIndexAsset, kIndex);
        // The handler treats the last path segment of the request URL as the base currency and
        // counts each request per base, so tests can check rates are fetched once per currency.
        http_.setHandler([this](const HttpRequest& request) {
            const std::string base = request.url.substr(request.url.rfind('/') + 1);
            ++rateRequests_[base];
            const auto rates = rateAnswers_.find(base);
            // A base missing from rateAnswers_ gets a 404, giving the service a currency with no
            // rate.
            if (rates == rateAnswers_.end()) {
                return HttpResponse{.status = 404, .headers = {}, .body = ""};
            }
            // Wraps the stored rate object in a success envelope, so changing rateAnswers_ alone
            // changes what the service receives.
            return HttpResponse{
                .status = 200, .headers = {}, .body = R"({"result": "success", "rates": )" + rates->second + "}"};
        });
    }

    // Empty store prices and strategies by default, with default rules; waitFor runs the coroutine
    // to completion and rethrows its failure.
    BulkPricingRowBuild rowsFor(const BulkPricingTemplateDraft& draft, const PricingEntity& entity,
                                const std::vector<StorePrice>& storePrices = {},
                                const std::vector<CustomStrategy>& strategies = {})
    {
        return waitFor(service_.buildRowsForDraft(strategies, draft, entity, storePrices, BulkPricingRules{}));
    }

    // No custom strategies and no progress callback, so previews built here use only the drafts'
    // own strategies.
    BulkPricingPreview previewOf(const std::vector<BulkPricingTemplateDraft>& drafts,
                                 const std::vector<PricingEntity>& entities)
    {
        return waitFor(service_.buildPreview({}, drafts, entities, nullptr, BulkPricingRules{}));
    }

    // Runs applyPreview on a shared copy of the preview, routing writes through writeItem and
    // logging every observer call into told_ and finished_.
    BulkPricingRunResult apply(const BulkPricingPreview& preview)
    {
        // The writer gets the fixture pointer so it can reach the fake stores, the clock and the
        // recording switch.
        const BulkPricingUpdateService::WriteProduct write
            = [this](BulkPricingUpdateService::ProductWrite product) { return writeItem(std::move(product), this); };
        // Each callback appends one line of text, so a test's expected vector of strings fixes
        // both what was reported and in what order.
        const BulkApplyObserver observer{
            .started =
                [this](int products, int steps) {
                    told_.push_back("started: " + std::to_string(products) + " products, " + std::to_string(steps)
                                    + " steps");
                },
            .productStarted = [this](const std::string& name,
                                     int done) { told_.push_back(name + " starts at " + std::to_string(done)); },
            .productProgress =
                [this](const std::string& name, int done, const std::optional<std::string>& territory) {
                    told_.push_back(name + " at " + std::to_string(done) + (territory ? ": " + *territory : ""));
                },
            .productFinished
            = [this](const std::string& name, int done) { told_.push_back(name + " ends at " + std::to_string(done)); },
            .finished = [this](const BulkPricingRunResult& result) { finished_.push_back(result); }};
        // The preview is copied into a shared pointer to const, so the run cannot change the
        // caller's preview.
        return waitFor(service_.applyPreview(std::make_shared<const BulkPricingPreview>(preview), write, observer));
    }

    // The product price writer as the run sees it: the store write through the result adapters,
    // then the record.
    static QCoro::Task<BulkPricingUpdateService::ProductWritten> writeItem(BulkPricingUpdateService::ProductWrite write,
                                                                           BulkPricingUpdateServiceTest* test)
    {
        // The entity is copied out before the awaits below, so it stays valid while the adapter
        // runs.
        const PricingEntity entity = *write.item.entity;
        StorePriceUpdateResult result;
        // Google writes take the dollar rates carried with the write; Apple writes take the
        // progress callback, the preserve-subscribers flag and the start date instead.
        if (entity.platform == StorePlatform::google) {
            GoogleStorePriceUpdateResultAdapter adapter(test->google_, test->clock_);
            result = co_await adapter.updatePricesWithResult(entity, "write", write.item.rows, write.googleUsdRates);
        } else {
            AppleStorePriceUpdateResultAdapter adapter(test->apple_, test->clock_);
            result = co_await adapter.updatePricesWithResult(entity, std::move(write.onProgress), "write",
                                                             write.item.draft.preserveExistingSubscribers,
                                                             write.item.rows, write.startDate);
        }
        // A refused product is still marked recorded, so the run counts it as failed and does not
        // list it among unrecorded items.
        if (!result.allWritten()) {
            // Why, as the writer tells it: the sentence of the first refused row's code.
            const auto refused = std::ranges::find_if(
                result.rowResults, [](const StorePriceUpdateRowResult& row) { return !row.outcome.isWritten(); });
            // With no refused row, or a refused row without a reason code, the reason becomes the
            // text key of "unknown_error".
            const std::string code = refused == result.rowResults.end()
                ? "unknown_error"
                : refused->outcome.reasonCode.value_or("unknown_error");
            co_return BulkPricingUpdateService::ProductWritten{
                .written = false,
                .recorded = true,
                .failure = BulkPricingWriteFailure{.reason = {.key = std::string(errorCodeTextKey(code)), .args = {}},
                                                   .partlyWritten = false}};
        }
        // Only written products reach recorded_, so tests can check which entities the run
        // finished successfully.
        test->recorded_.push_back(entity.id);
        // With failRecording_ set, the store write succeeds but the record is reported as failed,
        // which the run keeps as an unrecorded item.
        co_return BulkPricingUpdateService::ProductWritten{.written = true, .recorded = !test->failRecording_};
    }

    MemoryAssetBundle bundle_;
    LocalAssetRepository assets_{bundle_};
    FakeHttpClient http_;
    // Rates per base currency: from dollars to euros 0.9 and to pounds 1.0, from euros and pounds
    // back to dollars 1.1 and 1.25.
    std::map<std::string, std::string> rateAnswers_{
        {"USD", R"({"EUR": 0.9, "GBP": 1.0})"}, {"EUR", R"({"USD": 1.1})"}, {"GBP", R"({"USD": 1.25})"}};
    std::map<std::string, int> rateRequests_;
    ExchangeRateRepository rates_{http_, "https://rates.test"};
    // The fixed time is the reference for the default start date checked in the apply test.
    FixedClock clock_{DateTime::utc(2026, 3, 1, 12)};
    FakeAppleClient apple_;
    FakeGoogleClient google_;
    // Services built here share the fixture's rate repository, stores and clock; the
    // purchasing-power computation reads its current time from clock_.
    BulkPricingUpdateService service_{
        assets_, rates_, PppComputer([this] { return clock_.now(); }), apple_, google_, clock_, &test::keyText};
    // Ids of entities whose writes succeeded, in write order.
    std::vector<std::string> recorded_;
    // What an apply told its observer, in order, and the results it finished with.
    std::vector<std::string> told_;
    std::vector<BulkPricingRunResult> finished_;
    // Read by writeItem after the store write, so a test can set it between preview and apply.
    bool failRecording_ = false;
};

// 1.5 lies halfway between usa-1 at 1.0 and usa-2 at 2.0, so the tie resolves to the cheaper
// point; the ladder's points are listed out of order, so this also checks they are sorted before
// matching.
TEST_F(BulkPricingUpdateServiceTest, AppleDraftsSnapToTheNearestUsPointCheaperOnATie)
{
    const BulkPricingRowBuild build = rowsFor(draftFor(appleSubscription(), 1.5), appleSubscription());
    EXPECT_EQ(build.requestedUsBasePrice, 1.5);
    EXPECT_EQ(build.usedUsBasePrice, 1.0);
    EXPECT_EQ(build.basePricePointId, "usa-1");
    EXPECT_EQ(newPriceIn(build.rows, "USA"), 1.0);
    EXPECT_EQ(newPriceIn(build.rows, "FRA"), 0.9);
}

// Google does not snap to a ladder: the used price stays as typed, while the written point is
// rounded to two decimals, 0.456 becoming 0.46.
TEST_F(BulkPricingUpdateServiceTest, GoogleDraftsTakeRoundedExactPrices)
{
    const struct {
        double typed;
        double price;
        std::string id;
    } cases[] = {{0.456, 0.46, "custom_0.46"}, {3.14, 3.14, "custom_3.14"}, {12.5, 12.5, "custom_12.5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const BulkPricingRowBuild build = rowsFor(draftFor(googleSubscription(), c.typed), googleSubscription());
        EXPECT_EQ(build.usedUsBasePrice, c.typed);
        EXPECT_EQ(build.basePricePointId, "google_custom_" + numberText(c.typed));
        ASSERT_FALSE(build.rows.empty());
        // The United States row is expected last here, after any other territories.
        EXPECT_EQ(build.rows.back().iso3Code, "USA");
        EXPECT_EQ(build.rows.back().newPricePoint, (ApplePricePoint{c.id, c.price}));
    }
}

// Store prices use two- and three-letter codes in either case, and France appears twice; the
// expected old French price 1.8 shows which of the two entries is kept.
TEST_F(BulkPricingUpdateServiceTest, GoogleRowsAreRestatedInTheStoreCurrency)
{
    // France sells in its own currency; Germany in dollars (converted at the euro's rate); the
    // United Kingdom in a currency without a rate; the United States has no store price.
    const std::vector<StorePrice> store{
        {"FR", "eur", 2.0}, {"de", "USD", 3.0}, {"GBR", "XYZ", 1.0}, {"FR", "EUR", 1.8}};
    const BulkPricingRowBuild build = rowsFor(draftFor(googleSubscription(), 10.0), googleSubscription(), store);
    // Only territories with a usable store price become rows, sorted by three-letter code.
    EXPECT_EQ(codesOf(build.rows), (std::vector<std::string>{"DEU", "FRA"}));
    // The regions the write cannot carry are left out, and said to be: the change history names them.
    EXPECT_EQ(build.leftOutTerritories, (std::set<std::string>{"GBR", "USA"}));
    const TerritoryPricing& germany = build.rows[0];
    EXPECT_EQ(germany.currencyCode, "USD");
    EXPECT_EQ(germany.oldPricePoint, (ApplePricePoint{"store_3.0", 3.0}));
    // The expected 5.94 equals the base 10 times Germany's index 0.6, times the dollar-to-euro
    // rate 0.9, times the euro-to-dollar rate 1.1.
    EXPECT_EQ(germany.newPricePoint, (ApplePricePoint{"custom_5.94", 5.94}));
    const TerritoryPricing& france = build.rows[1];
    EXPECT_EQ(france.currencyCode, "EUR");
    EXPECT_EQ(france.oldPricePoint, (ApplePricePoint{"store_1.8", 1.8}));
    // The expected 7.2 equals the base 10 times France's index 0.8 times the dollar-to-euro rate
    // 0.9.
    EXPECT_EQ(france.newPricePoint, (ApplePricePoint{"custom_7.2", 7.2}));
    // One request per base currency, none for XYZ, even though several rows need a rate.
    EXPECT_EQ(rateRequests_, (std::map<std::string, int>{{"EUR", 1}, {"GBP", 1}, {"USD", 1}}));
}

// A computed price Google Play would refuse (the $10,000 base times a factor of 100) blocks its
// product before anything is sent, naming the regions; the top itself at today's rate ($10,000 as
// 9,000 euros at 0.9) is taken.
TEST_F(BulkPricingUpdateServiceTest, GooglePricesOutsideTheStoresRangeBlockTheProduct)
{
    // Each case pairs a typed US base with France's custom factor, and the error text expected
    // from building rows, empty when no error is thrown.
    const struct {
        double typed;
        double franceFactor;
        std::optional<std::string> error;
    } cases[] = {
        {10'000.0, 100.0, "Bad state: A new price lies outside Google Play's range in FRA."},
        {10'000.0, 1.0, std::nullopt},
        {10'000.0, 1.01, "Bad state: A new price lies outside Google Play's range in FRA."},
        // The computation prices nothing below Google's smallest amount: 0.0009 euros is a cent.
        {0.01, 0.1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.franceFactor);
        // The "custom:" prefix selects a strategy by id from the list passed in; "steep" is
        // defined just below.
        BulkPricingTemplateDraft draft = draftFor(googleSubscription(), c.typed);
        draft.strategy = "custom:steep";
        const std::vector<CustomStrategy> strategies{
            CustomStrategy{.id = "steep", .name = "Steep", .factors = {{"USA", 1.0}, {"FRA", c.franceFactor}}}};
        // thrownText returns the failure's text, empty when nothing is thrown, so the expected
        // value is the error or "".
        const std::string thrown = test::thrownText([&] {
            (void)waitFor(service_.buildRowsForDraft(strategies, draft, googleSubscription(), {}, BulkPricingRules{}));
        });
        EXPECT_EQ(thrown, c.error.value_or(""));
    }
    // The preview says so with the regions' names.
    BulkPricingTemplateDraft draft = draftFor(googleSubscription(), 10'000.0);
    draft.strategy = "custom:steep";
    // The same failing draft in a preview does not throw; it becomes an error item.
    const BulkPricingPreview preview = waitFor(service_.buildPreview(
        {CustomStrategy{.id = "steep", .name = "Steep", .factors = {{"USA", 1.0}, {"FRA", 100.0}}}}, {draft},
        {googleSubscription()}, nullptr, BulkPricingRules{}));
    ASSERT_EQ(preview.items.size(), 1U);
    EXPECT_EQ(preview.items[0].status, BulkPricingPreviewStatus::error);
    // The message is the text key with the regions given by country name, "France", rather than by
    // code.
    EXPECT_EQ(preview.items[0].message,
              test::keyText("feature_ux.review.risks.price_out_of_range.description", {{"territories", "France"}}));
}

TEST_F(BulkPricingUpdateServiceTest, DraftsThatCannotBePricedFailWithTheirReason)
{
    // A bundle whose subscription ladder lacks the United States and whose non-renewing ladder has
    // a lowercase "usa" with no points.
    MemoryAssetBundle noUs;
    noUs.put(
        LocalAssetRepository::kSubscriptionLadderAsset,
        R"({"territories": [{"countryCode": "FRA", "countryName": "France", "currencyCode": "EUR", "points": []}]})");
    noUs.put(LocalAssetRepository::kNonRenewingLadderAsset,
             R"({"territories": [{"countryCode": "usa", "countryName": "US", "currencyCode": "USD", "points": []}]})");
    LocalAssetRepository otherAssets(noUs);
    BulkPricingUpdateService other(otherAssets, rates_, PppComputer(), apple_, google_, clock_, &test::keyText);
    BulkPricingTemplateDraft custom = draftFor(appleSubscription(), 2.0);
    // The surrounding spaces are trimmed before lookup, so the expected error is "not found" for
    // the only strategy given, "kept".
    custom.strategy = " custom:lost ";
    const PricingEntity passes{.id = "com.app|nonRenewingSubscription|pass",
                               .type = EntityType::nonRenewingSubscription};

    const struct {
        BulkPricingUpdateService* service;
        BulkPricingTemplateDraft draft;
        PricingEntity entity;
        std::string error;
    } cases[] = {
        {&service_, draftFor(appleSubscription(), 0.0), appleSubscription(),
         "Bad state: US base price must be greater than zero."},
        {&service_, draftFor(appleSubscription(), -1.0), appleSubscription(),
         "Bad state: US base price must be greater than zero."},
        {&service_, draftFor(appleSubscription(), std::nullopt), appleSubscription(),
         "Bad state: US base price must be greater than zero."},
        {&service_, custom, appleSubscription(), "Bad state: Custom strategy not found for pro.monthly."},
        {&other, draftFor(appleSubscription(), 2.0), appleSubscription(),
         "Bad state: US price ladder is not available."},
        {&other, draftFor(passes, 2.0), passes, "Bad state: US price ladder is empty."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const std::vector<CustomStrategy> strategies{CustomStrategy{.id = "kept", .name = "Kept"}};
        const std::vector<StorePrice> noPrices;
        EXPECT_EQ(test::thrownText([&] {
                      (void)waitFor(
                          c.service->buildRowsForDraft(strategies, c.draft, c.entity, noPrices, BulkPricingRules{}));
                  }),
                  c.error);
    }
}

// France's price is 10 × 0.2 × 0.9 = 1.8, exactly the fra-1_8 point; a territory with no factor
// gets no new price.
TEST_F(BulkPricingUpdateServiceTest, CustomStrategiesPriceWithTheirFactors)
{
    BulkPricingTemplateDraft draft = draftFor(appleSubscription(), 10.0);
    draft.strategy = "custom:half";
    const std::map<std::string, double> factors{{"USA", 1.0}, {"FRA", 0.2}};
    const BulkPricingRowBuild build
        = rowsFor(draft, appleSubscription(), {}, {CustomStrategy{.id = "half", .name = "Half", .factors = factors}});
    EXPECT_EQ(newPriceIn(build.rows, "FRA"), 1.8);
    EXPECT_EQ(newPriceIn(build.rows, "DEU"), std::nullopt);
}

// Catalogue order matters: with no connection or base plan on the draft, the first matching Google
// "vip" entity, the one on connection g2, is returned.
TEST_F(BulkPricingUpdateServiceTest, FindsTheEntityByEveryGivenId)
{
    PricingEntity otherConnection = googleSubscription();
    otherConnection.connectionId = "g2";
    otherConnection.name = "Other connection";
    PricingEntity yearly = googleSubscription();
    yearly.basePlanId = "yearly";
    yearly.id = "com.game|subscription|vip|yearly";
    const std::vector<PricingEntity> catalogue{appleSubscription(), otherConnection, yearly, googleSubscription()};

    BulkPricingTemplateDraft anyConnection = draftFor(googleSubscription(), 1.0);
    BulkPricingTemplateDraft exact = anyConnection;
    // Spaces around the connection and base plan ids are ignored, so these pick the g1 monthly
    // entity exactly.
    exact.connectionId = " g1 ";
    exact.basePlanId = "monthly ";
    BulkPricingTemplateDraft wrongType = anyConnection;
    wrongType.productType = EntityType::inAppPurchase;
    BulkPricingTemplateDraft wrongApp = anyConnection;
    wrongApp.appId = "com.other";

    EXPECT_EQ(service_.findEntity(anyConnection, catalogue), otherConnection);
    EXPECT_EQ(service_.findEntity(exact, catalogue), googleSubscription());
    // A draft whose type or app id differs matches nothing, even when the product id agrees.
    EXPECT_EQ(service_.findEntity(wrongType, catalogue), std::nullopt);
    EXPECT_EQ(service_.findEntity(wrongApp, catalogue), std::nullopt);
}

TEST_F(BulkPricingUpdateServiceTest, PreviewKeepsChangedRowsOfEnabledDrafts)
{
    PricingEntity subscription = appleSubscription();
    subscription.historicalPrices = std::map<std::string, double>{{"USA", 2.0}, {"FRA", 0.9}};
    PricingEntity purchase = appleInAppPurchase();
    purchase.historicalPrices = std::map<std::string, double>{{"USA", 10.0}};
    PricingEntity google = googleSubscription();
    google.historicalPrices = std::map<std::string, double>{{"USA", 10.0}};

    // Disabled drafts give no preview item and no progress step, so five drafts yield four items.
    BulkPricingTemplateDraft disabled = draftFor(subscription, 1.0);
    disabled.enabled = false;
    BulkPricingTemplateDraft unmatched = draftFor(subscription, 1.0);
    unmatched.productId = "missing";
    const std::vector<BulkPricingTemplateDraft> drafts{disabled, unmatched, draftFor(subscription, 1.0),
                                                       draftFor(purchase, 1.0), draftFor(google, 1.0)};
    // Progress reports are collected as done, total and label, to check one step per enabled draft
    // plus a final ready step.
    std::vector<std::tuple<int, int, std::string>> progress;
    const BulkPricingPreview preview = waitFor(service_.buildPreview(
        {}, drafts, {purchase, google, subscription},
        [&progress](int done, int total, const std::string& label) { progress.emplace_back(done, total, label); },
        BulkPricingRules{}));

    ASSERT_EQ(preview.items.size(), 4u);
    // An unmatched draft keeps its place as an error item without an entity, named by the draft's
    // product name.
    EXPECT_EQ(preview.items[0].status, BulkPricingPreviewStatus::error);
    EXPECT_EQ(preview.items[0].message, "T:bulk_pricing.errors.product_not_matched");
    EXPECT_EQ(preview.items[0].entity, std::nullopt);
    EXPECT_EQ(preview.items[0].displayName(), "Draft name");
    // France keeps its price and is left out; Germany and Britain have no old price and are shown.
    EXPECT_EQ(codesOf(preview.items[1].rows), (std::vector<std::string>{"DEU", "GBR", "USA"}));
    EXPECT_EQ(preview.items[1].displayName(), "Pro");
    EXPECT_EQ(preview.items[1].usedUsBasePrice, 1.0);
    EXPECT_TRUE(preview.items[1].storePrices.empty());
    // The single error counts once, and the other three items are ready and changed.
    EXPECT_EQ(preview.errorCount(), 1);
    EXPECT_EQ(preview.readyItems().size(), 3u);
    EXPECT_EQ(preview.changedProductCount(), 3);
    // Only the App Store subscription's decreases count: its United States row. Germany and
    // Britain have no old price; the purchase and the Google product are other kinds.
    EXPECT_EQ(preview.appleSubscriptionPriceDecreaseCountries(), std::vector<std::string>{"USA"});
    // Labels are the drafts' product ids, and the done count is reported before each draft is
    // built.
    EXPECT_EQ(progress,
              (std::vector<std::tuple<int, int, std::string>>{{0, 4, "missing"},
                                                              {1, 4, "pro.monthly"},
                                                              {2, 4, "coins"},
                                                              {3, 4, "vip"},
                                                              {4, 4, "T:bulk_pricing.progress.preview_ready"}}));
}

// Both drafts match the entity, so their failures still carry it but have no rows.
TEST_F(BulkPricingUpdateServiceTest, PreviewTurnsFailuresIntoErrorItems)
{
    BulkPricingTemplateDraft custom = draftFor(appleSubscription(), 2.0);
    custom.strategy = "custom:gone";
    const BulkPricingPreview preview = previewOf({custom, draftFor(appleSubscription(), 0.0)}, {appleSubscription()});
    ASSERT_EQ(preview.items.size(), 2u);
    for (const BulkPricingPreviewItem& item : preview.items) {
        EXPECT_EQ(item.status, BulkPricingPreviewStatus::error);
        EXPECT_EQ(item.entity, appleSubscription());
        EXPECT_TRUE(item.rows.empty());
    }
    // Sentences the user can act on, never the English of the failure.
    EXPECT_EQ(preview.items[0].message, "T:bulk_pricing.errors.custom_strategy_not_found");
    EXPECT_EQ(preview.items[1].message, "T:bulk_pricing.errors.base_price_not_positive");
}

TEST_F(BulkPricingUpdateServiceTest, ApplyWritesProductAfterProductAndCountsFailures)
{
    // This draft carries its own effective date and asks to preserve existing subscribers, both
    // checked on the first App Store write.
    BulkPricingTemplateDraft dated = draftFor(appleSubscription(), 2.0);
    dated.effectiveDate = DateTime::utc(2026, 4, 1);
    dated.preserveExistingSubscribers = true;
    const std::vector<PricingEntity> catalogue{appleSubscription(), appleInAppPurchase(), googleSubscription()};
    // Store prices are set before the preview, which reads them; France at 1.8 already matches and
    // is left out.
    apple_.currentPricesById[appleSubscription().id] = {{"USA", "USD", 1.0}, {"FRA", "EUR", 1.8}};
    google_.currentPrices = {{"US", "USD", 1.0}, {"DE", "EUR", 0.5}};
    const BulkPricingPreview preview
        = previewOf({dated, draftFor(appleInAppPurchase(), 2.0), draftFor(googleSubscription(), 2.0)}, catalogue);
    // The failing write is set after the preview, so the purchase is previewed normally and
    // refused only when applied.
    apple_.failingWrites.insert(appleInAppPurchase().id);
    const BulkPricingRunResult result = apply(preview);

    EXPECT_EQ(result.updatedCount, 2);
    EXPECT_EQ(result.failedCount, 1);
    EXPECT_TRUE(result.unrecordedItems.empty());
    // The refused purchase is not recorded; the two written products are recorded in preview
    // order.
    EXPECT_EQ(recorded_, (std::vector<std::string>{appleSubscription().id, googleSubscription().id}));
    // The product the store refused is listed as previewed, with the writer's reason.
    ASSERT_EQ(result.failedItems.size(), 1u);
    EXPECT_EQ(result.failedItems[0].entity, appleInAppPurchase());
    EXPECT_EQ(result.failedItems[0].rows, preview.items[1].rows);
    ASSERT_TRUE(result.failedItems[0].writeFailure);
    // The key comes from the writer's first refused row, turned into an "errors." text key.
    EXPECT_TRUE(result.failedItems[0].writeFailure->reason.key.starts_with("errors."))
        << result.failedItems[0].writeFailure->reason.key;
    for (const BulkPricingPreviewItem& written : result.updatedItems) {
        EXPECT_FALSE(written.writeFailure);
    }
    ASSERT_EQ(result.updatedItems.size(), 2u);
    // Previewed against the store's prices, and written as previewed: France needs no change.
    EXPECT_EQ(result.updatedItems[0].storePrices, apple_.currentPricesById[appleSubscription().id]);
    EXPECT_EQ(codesOf(result.updatedItems[0].rows), (std::vector<std::string>{"DEU", "GBR", "USA"}));
    EXPECT_EQ(codesOf(result.updatedItems[1].rows), (std::vector<std::string>{"DEU", "USA"}));

    ASSERT_EQ(apple_.writes().size(), 2u);
    EXPECT_EQ(apple_.writes()[0].startDate, DateTime::utc(2026, 4, 1));
    EXPECT_TRUE(apple_.writes()[0].preserveCurrentPrice);
    // Without an effective date the start is one day after the fixed clock, 2026-03-01 12:00.
    EXPECT_EQ(apple_.writes()[1].startDate, DateTime::utc(2026, 3, 2, 12));
    ASSERT_EQ(google_.calls().size(), 1u);
    EXPECT_EQ(google_.calls()[0].rows, result.updatedItems[1].rows);
    // The dollar's rates the preview checked Google Play's range at go with the write.
    EXPECT_EQ(google_.calls()[0].usdRates, (std::map<std::string, double>{{"EUR", 0.9}, {"GBP", 1.0}}));

    // Preview weights, the rows that change against the store: the subscription 3 rows, the
    // purchase (no store prices) 4, the Google product 2. Only the App Store write reports its
    // territories.
    EXPECT_EQ(
        told_,
        (std::vector<std::string>{"started: 3 products, 9 steps", "Pro starts at 0", "Pro at 1: DEU", "Pro at 2: GBR",
                                  "Pro at 3: USA", "Pro at 3", "Pro ends at 3", "Coins starts at 3", "Coins ends at 7",
                                  "Draft name starts at 7", "Draft name ends at 9"}));
    EXPECT_EQ(finished_, std::vector<BulkPricingRunResult>{result});
}

// Every territory already has the price the draft computes, so the preview holds nothing to
// change.
TEST_F(BulkPricingUpdateServiceTest, ApplySkipsProductsTheStoreAlreadyPricesSo)
{
    apple_.currentPricesById[appleInAppPurchase().id]
        = {{"USA", "USD", 2.0}, {"FRA", "EUR", 1.8}, {"DEU", "EUR", 0.5}, {"GBR", "GBP", 0.8}};
    const BulkPricingPreview preview = previewOf({draftFor(appleInAppPurchase(), 2.0)}, {appleInAppPurchase()});

    const BulkPricingRunResult result = apply(preview);

    // An empty result means nothing was counted as updated or failed.
    EXPECT_EQ(result, BulkPricingRunResult{});
    EXPECT_TRUE(apple_.writes().empty());
    EXPECT_TRUE(recorded_.empty());
    // The preview already shows no row to change: the product weighs one step.
    EXPECT_EQ(told_,
              (std::vector<std::string>{"started: 1 products, 1 steps", "Coins starts at 0", "Coins ends at 1"}));
    EXPECT_EQ(finished_, std::vector<BulkPricingRunResult>{result});
}

// What is previewed is what is written: the preview reads the store's prices, so a Google Play
// region sold in another currency (Germany in dollars) is previewed in that currency, and the
// write sends the previewed rows, row for row. A store that changed since the preview stops the
// apply before anything of it is written.
TEST_F(BulkPricingUpdateServiceTest, ThePreviewsRowsAreTheRowsSentUnlessTheStoreChangedInBetween)
{
    // The store prices are reset at the start of each pass, so the second pass previews against
    // the same prices as the first.
    for (const bool storeChanges : {false, true}) {
        SCOPED_TRACE(storeChanges ? "the store changed" : "the store is as previewed");
        // Calls from earlier passes are kept, so only calls past this count belong to this pass.
        const std::size_t sent = google_.calls().size();
        google_.currentPrices = {{"US", "USD", 9.0}, {"DE", "USD", 3.0}, {"FR", "EUR", 1.8}};
        const BulkPricingPreview preview = previewOf({draftFor(googleSubscription(), 10.0)}, {googleSubscription()});
        ASSERT_EQ(preview.items.size(), 1U);
        const BulkPricingPreviewItem& shown = preview.items[0];
        const auto germany
            = std::ranges::find_if(shown.rows, [](const TerritoryPricing& row) { return row.iso3Code == "DEU"; });
        ASSERT_NE(germany, shown.rows.end());
        EXPECT_EQ(germany->currencyCode, "USD");
        EXPECT_EQ(germany->oldPricePoint, (ApplePricePoint{"store_3.0", 3.0}));
        EXPECT_EQ(shown.storePrices, google_.currentPrices);
        if (storeChanges) {
            // Germany's price changes after the preview, which the apply's fresh read must notice.
            google_.currentPrices[1].amount = 3.5;
        }

        const BulkPricingRunResult result = apply(preview);

        EXPECT_EQ(result.storeChanged, storeChanges);
        if (storeChanges) {
            // No Google call was made in this pass, and nothing counts as updated.
            EXPECT_EQ(google_.calls().size(), sent);
            EXPECT_EQ(result.updatedCount, 0);
            continue;
        }
        ASSERT_EQ(google_.calls().size(), sent + 1);
        EXPECT_EQ(google_.calls()[sent].rows, shown.rows);
        EXPECT_EQ(result.updatedCount, 1);
    }
}

TEST_F(BulkPricingUpdateServiceTest, AFailedRecordLeavesTheProductUpdatedAndSaysSo)
{
    google_.currentPrices = {{"US", "USD", 1.0}};
    const BulkPricingPreview preview = previewOf({draftFor(googleSubscription(), 2.0)}, {googleSubscription()});
    // Set after the preview, so only the record after the write fails.
    failRecording_ = true;

    const BulkPricingRunResult result = apply(preview);

    EXPECT_EQ(result.updatedCount, 1);
    EXPECT_EQ(result.failedCount, 0);
    // The product written but not recorded is listed both as updated and as unrecorded.
    EXPECT_EQ(result.updatedItems, result.unrecordedItems);
    ASSERT_EQ(result.unrecordedItems.size(), 1u);
    EXPECT_EQ(finished_, std::vector<BulkPricingRunResult>{result});
}

TEST_F(BulkPricingUpdateServiceTest, AFailedPriceReadFailsTheProductWithoutAWrite)
{
    const BulkPricingPreview preview = previewOf({draftFor(googleSubscription(), 2.0)}, {googleSubscription()});
    // The read fails only after the preview, so the apply's fresh read of the store is what fails.
    google_.currentPricesFailure = std::make_exception_ptr(Exception("Google API error: 503"));

    const BulkPricingRunResult result = apply(preview);

    EXPECT_EQ(result.updatedCount, 0);
    EXPECT_EQ(result.failedCount, 1);
    EXPECT_TRUE(google_.calls().empty());
    EXPECT_TRUE(recorded_.empty());
    // Nothing reached the store: the reason is the sanitised sentence of the read's failure.
    ASSERT_EQ(result.failedItems.size(), 1u);
    // The raw store error does not reach the reason; it is reported under the store sync failure
    // key.
    EXPECT_EQ(
        result.failedItems[0].writeFailure,
        (BulkPricingWriteFailure{.reason = {.key = "errors.store_sync_failed", .args = {}}, .partlyWritten = false}));
    EXPECT_EQ(finished_, std::vector<BulkPricingRunResult>{result});
}

// An App Store product whose prices could not be read is not one without prices: its apply
// fails instead of writing every territory.
TEST_F(BulkPricingUpdateServiceTest, AnUnreadableAppleProductFailsWithoutAWrite)
{
    const BulkPricingPreview preview = previewOf({draftFor(appleSubscription(), 2.99)}, {appleSubscription()});
    // Marked unreadable after the preview, so only the read before the write fails.
    apple_.unreadableCurrentPrices.insert(appleSubscription().id);

    const BulkPricingRunResult result = apply(preview);

    EXPECT_EQ(result.updatedCount, 0);
    EXPECT_EQ(result.failedCount, 1);
    // Read once for the preview, once more before the write to check the store is unchanged.
    EXPECT_EQ(apple_.calls("fetchCurrentPricesOrFail"), 2);
    EXPECT_TRUE(apple_.writes().empty());
    EXPECT_TRUE(recorded_.empty());
    EXPECT_EQ(finished_, std::vector<BulkPricingRunResult>{result});
}

// App Store app prices are never written by the store client, which still completes normally.
TEST_F(BulkPricingUpdateServiceTest, AnAppPriceIsNotCountedAsWritten)
{
    // No type is given, and the id names an app price; the shown writer then sees nothing written
    // and reports the product as failed.
    const PricingEntity app{.id = "com.app|appPrice|com.app", .name = "App", .platform = StorePlatform::apple};
    const BulkPricingPreview preview = previewOf({draftFor(app, 2.0)}, {app});

    const BulkPricingRunResult result = apply(preview);

    EXPECT_EQ(result.updatedCount, 0);
    EXPECT_EQ(result.failedCount, 1);
    EXPECT_TRUE(recorded_.empty());
    EXPECT_EQ(finished_, std::vector<BulkPricingRunResult>{result});
}

}  // namespace
}  // namespace ferrolin
