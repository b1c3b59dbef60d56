/*
 * Stands up fake App Store Connect and Google Play servers behind loopback HTTP bridges, seeds
 * them with each territory's prices, and builds an AppScope whose store clients reach them over
 * Qt's network stack. When built with front doors, raw servers sit between the scope and the
 * bridges and can reset connections, and a shared ClientDeadlines state lets a test make requests
 * time out as the client's own deadline would. The scope, the editor writer and the bulk
 * controller are built lazily and torn down controller first, with settle() pumping the event loop
 * in between. Read-back helpers (held, sent, deleted, arrived) inspect the fakes' stored state and
 * recorded requests. Messages from the sink and UI land in told_, and completed price-update cards
 * are collected from the progress service.
 */
#include "state/store_write_rig.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include <gtest/gtest.h>

#include "fakes/apple_client_harness.h"
#include "fakes/fake_introductory_offer_terms.h"
#include "fakes/google_client_harness.h"
#include "fakes/google_play_resources.h"
#include "fakes/static_price_point_asset.h"
#include "fakes/task_test_support.h"
#include "foundation/asset_bundle.h"
#include "foundation/json.h"
#include "foundation/message_format.h"
#include "foundation/text.h"
#include "logic/apple_price_point_ids.h"
#include "services/apple/apple_client.h"
#include "services/apple/apple_static_price_points.h"
#include "services/google/google_client.h"
#include "services/http/http_error.h"
#include "services/http/qt_http_client.h"
#include "services/progress_service.h"
#include "services/security/secure_token_store.h"
#include "services/store_price_update_result_adapters.h"
#include "state/product_prices/product_price_writer.h"
#include "support/english_texts.h"
#include "support/offline_pricing.h"
#include "support/time_scale.h"

namespace ferrolin::store_write_paths {

namespace {

// Connection ids shared by the stored tokens and the products' connectionId; the two must match
// for the scope to find credentials.
constexpr const char* kAppleConnection = "apple-1";
constexpr const char* kGoogleConnection = "google-1";
constexpr const char* kPlayPackage = "com.example.play";
constexpr const char* kSubscriptionId = "6450000001";
constexpr const char* kPurchaseId = "6460000001";
// The purchase's tiers: the same three in every territory, each at that territory's own price.
constexpr const char* kBeforeTier = "10005";
constexpr const char* kAfterTier = "10006";
constexpr const char* kScheduledTier = "10007";

// The rig's ladders first, the pricing fixtures' files for everything else.
class LayeredAssets : public AssetBundle {
public:
    explicit LayeredAssets(std::shared_ptr<const AssetBundle> top)
        : top_(std::move(top))
    { }

    // The top bundle wins; only an AssetError falls through to the fixture files, so any other
    // exception from the top bundle propagates.
    [[nodiscard]] std::string loadString(const std::string& key) const override
    {
        try {
            return top_->loadString(key);
        } catch (const AssetError&) {
            return files_.loadString(key);
        }
    }

private:
    std::shared_ptr<const AssetBundle> top_;
    // The macro and the literal concatenate into one path at compile time.
    DirectoryAssetBundle files_{FERROLIN_FIXTURES_DIR "/pricing"};
};

// The subscription's price points in every reviewed territory: the standard ladder, with two
// below it for a monthly commitment (a twelfth to an eighth of the upfront price).
std::vector<double> subscriptionLadder()
{
    // Order matters: subscriptionLadderAsset numbers points by index, so 0.49 gets tier 10001,
    // 0.59 tier 10002, and the standard ladder starts at 10003.
    std::vector<double> prices{0.49, 0.59};
    for (const double price : standardSubscriptionLadder()) {
        prices.push_back(price);
    }
    return prices;
}

// The subscription ladder the App Store client's built-in table and the editor read, in each
// territory's currency.
std::string subscriptionLadderAsset()
{
    // Every territory gets the same ladder of amounts; only the currency code differs, taken from
    // currencyOf.
    Json territories = Json::array();
    for (const std::string& territory : kTerritories) {
        Json points = Json::array();
        const std::vector<double> prices = subscriptionLadder();
        for (std::size_t k = 0; k < prices.size(); ++k) {
            // Example: the third price in a territory is encoded with tier std::to_string(10001 +
            // 2), "10003", and offset "0".
            points.push_back(Json{{"id", encodeSubscriptionPricePointId(territory, std::to_string(10001 + k), "0")},
                                  {"customerPrice", prices[k]}});
        }
        territories.push_back(Json{{"countryCode", territory},
                                   {"countryName", territory},
                                   {"currencyCode", currencyOf(territory)},
                                   {"points", std::move(points)}});
    }
    return compactText(Json{{"territories", std::move(territories)}});
}

// Notes what the store adapter answered before the writer reads it.
QCoro::Task<StorePriceUpdateResult> noted(QCoro::Task<StorePriceUpdateResult> write,
                                          std::vector<StorePriceUpdateResult>* answers)
{
    // The answer is recorded only once the write completes; a write that throws records nothing.
    // answers must outlive the task, and the rig passes its own answers_.
    StorePriceUpdateResult result = co_await std::move(write);
    answers->push_back(result);
    co_return result;
}

// A resource without relationships is read as an empty object rather than failing.
std::string relatedId(const Json& resource, const std::string& relationship)
{
    return ascRelatedId(resource.value("relationships", Json::object()), relationship);
}

// The price of the stored resource's regional config of the region; none without one.
std::optional<StorePrice> regionPrice(const Json& resource, const std::string& region)
{
    // A non-object resource, such as what the fake returns for an unknown subscription, yields no
    // price.
    if (!resource.is_object()) {
        return std::nullopt;
    }
    for (const Json& plan : resource.value("basePlans", Json::array())) {
        for (const Json& config : plan.value("regionalConfigs", Json::array())) {
            // The first config of the region that carries a price wins, scanning base plans in
            // order.
            if (config.value("regionCode", "") != region || !config.contains("price")) {
                continue;
            }
            const Json& price = config.at("price");
            // units is a decimal string and nanos a number; e.g. units "4" with nanos 990000000
            // gives 4.99, rounded to cents. A non-numeric units string makes std::stod throw.
            const double units = std::stod(price.value("units", "0"));
            const double nanos = price.value("nanos", 0);
            return StorePrice{.territoryCode = region,
                              .currencyCode = price.value("currencyCode", ""),
                              .amount = std::round((units + nanos / 1e9) * 100) / 100};
        }
    }
    return std::nullopt;
}

}  // namespace

// An unknown ISO3 code falls back to the United States' prices.
const TerritoryPrices& pricesOf(const std::string& iso3)
{
    const auto found = std::ranges::find(kPrices, iso3, &TerritoryPrices::iso3);
    return found == kPrices.end() ? kUnitedStates : *found;
}

std::string alpha2(const std::string& iso3)
{
    // Only DEU, FRA and GBR are mapped; any other code, known or not, becomes "US".
    return iso3 == "DEU" ? "DE" : iso3 == "FRA" ? "FR" : iso3 == "GBR" ? "GB" : "US";
}

std::string currencyOf(const std::string& iso3)
{
    // Only GBR and USA have their own currencies; every other code is priced in euros.
    return iso3 == "GBR" ? "GBP" : iso3 == "USA" ? "USD" : "EUR";
}

std::string english(const std::string& key, const std::map<std::string, std::string>& args)
{
    const std::string text = test::shippedEnglishText(key);
    // Texts with typed arguments go through the message formatter; the rest get plain {name}
    // substitution.
    if (hasTypedArgument(text)) {
        return formatMessage("en-US", text, args);
    }
    std::string filled = text;
    for (const auto& [name, value] : args) {
        const std::string placeholder = "{" + name + "}";
        // The next search starts past the inserted value, so a value containing its own
        // placeholder is not expanded again; e.g. "{n} of {n}" with n=3 replaces at 0, then finds
        // the second at 5.
        for (std::size_t at = filled.find(placeholder); at != std::string::npos;
             at = filled.find(placeholder, at + value.size())) {
            filled.replace(at, placeholder.size(), value);
        }
    }
    return filled;
}

std::string english(const UserText& text)
{
    return english(text.key, text.args);
}

// Records each editor message, with its English rendering, into the rig's told_ list; the tone is
// dropped.
class StoreWriteRig::Sink : public EditorMessageSink {
public:
    explicit Sink(std::vector<Said>& told)
        : told_(told)
    { }
    void showEditorMessage(const UserText& message, EditorMessageTone) override
    {
        told_.push_back(Said{.message = message, .details = {}, .text = english(message)});
    }
    void showEditorOutcome(const UserText& message, const std::vector<UserText>& details, EditorMessageTone) override
    {
        // The page shows the sentence above the sentences after it.
        std::vector<std::string> after;
        for (const UserText& detail : details) {
            after.push_back(english(detail));
        }
        // Example: "Saved." with details "A." and "B." becomes "Saved.\nA. B."; with no details it
        // is just the message.
        told_.push_back(Said{.message = message,
                             .details = details,
                             .text = after.empty() ? english(message) : english(message) + "\n" + join(after, " ")});
    }

private:
    std::vector<Said>& told_;
};

// Approves every apply and revert confirmation at once, so bulk flows proceed without a person,
// and records each notice into told_.
class StoreWriteRig::Ui : public BulkPreviewUi {
public:
    explicit Ui(std::vector<Said>& told)
        : told_(told)
    { }
    QCoro::Task<bool> confirmApply(BulkApplyConfirmation) override { co_return true; }
    QCoro::Task<bool> confirmRevert(BulkRevertConfirmation) override { co_return true; }
    void notify(const BulkNotice& notice) override
    {
        // The head is the title when there is one, else the first detail, else an empty text.
        const UserText head = notice.title ? *notice.title
            : notice.details.empty()       ? UserText{}
                                           : notice.details.front();
        told_.push_back(
            Said{.message = head,
                 .details = notice.details,
                 .text = noticeText(notice, [](const std::string& key, const std::map<std::string, std::string>& args) {
                     return english(key, args);
                 })});
    }
    // Nothing to scroll in a test.
    void scrollToPreview() override { }

private:
    std::vector<Said>& told_;
};

// The bare servers in front of the stores, and when they start dropping connections.
struct StoreWriteRig::Doors {
    // Guards the drop settings, which the rig's drop setters write and act reads.
    std::mutex mutex;
    std::optional<std::string> dropFrom;  // the method of the first request dropped
    // Latches: once set it stays set until the Doors are destroyed.
    bool dropping = false;
    bool onlyThatMethod = false;  // only the requests of dropFrom are dropped
    std::unique_ptr<RawHttpServer> apple;
    std::unique_ptr<RawHttpServer> google;

    // Example with dropFrom "POST": a GET is relayed, the first POST is reset, and every later
    // request of any method is reset too; with onlyThatMethod, only POSTs are reset and GETs keep
    // flowing.
    RawHttpServer::Act act(const std::string& method)
    {
        const std::lock_guard lock(mutex);
        if (onlyThatMethod) {
            return dropFrom == method ? RawHttpServer::Act::reset : RawHttpServer::Act::relay;
        }
        dropping = dropping || dropFrom == method;
        return dropping ? RawHttpServer::Act::reset : RawHttpServer::Act::relay;
    }
};

// The scope's HTTP clients with the client's deadline under the rig's control: a request the store
// takes without answering in time fails as the client's own deadline fails it (HttpError
// timedOut), without the test waiting out that deadline.
struct ClientDeadlines {
    std::optional<std::string> from;  // the method of the request whose answer comes too late
    bool late = false;                // the store answers nothing in time any more
    // Holds each client's QNetworkAccessManager alive, since the Qt client only gets a raw pointer
    // to it.
    std::vector<std::shared_ptr<QNetworkAccessManager>> networks;
};

namespace {

// Wraps an inner client, letting the shared ClientDeadlines turn requests into timeouts.
class DeadlineClient : public HttpClient {
public:
    DeadlineClient(std::unique_ptr<HttpClient> inner, std::shared_ptr<ClientDeadlines> deadlines)
        : inner_(std::move(inner))
        , deadlines_(std::move(deadlines))
    { }

    QCoro::Task<HttpResponse> send(HttpRequest request) override
    {
        // Once late, every client sharing these deadlines fails at once, without the request
        // reaching the store.
        if (deadlines_->late) {
            throw HttpError::timedOut(request.url, request.timeout);
        }
        if (deadlines_->from && request.method == *deadlines_->from) {
            // Set before waiting, so other requests sent while this one is in flight already fail
            // as late.
            deadlines_->late = true;
            // The store gets the request and takes it; its answer comes too late.
            static_cast<void>(co_await inner_->send(request));
            throw HttpError::timedOut(request.url, request.timeout);
        }
        co_return co_await inner_->send(std::move(request));
    }

private:
    std::unique_ptr<HttpClient> inner_;
    std::shared_ptr<ClientDeadlines> deadlines_;
};

}  // namespace

StoreWriteRig::StoreWriteRig(AppScope::Overrides base, std::shared_ptr<const Clock> clock, bool frontDoors)
    : clock_(std::move(clock))
    , overrides_(std::move(base))
    , deadlines_(std::make_shared<ClientDeadlines>())
{
    // Both bridges run on the rig's loop_, which settle() pumps.
    appleBridge_ = std::make_unique<LoopbackHttpBridge>(loop_);
    googleBridge_ = std::make_unique<LoopbackHttpBridge>(loop_);
    if (frontDoors) {
        doors_ = std::make_shared<Doors>();
        // Captures a raw pointer; safe while doors_ owns the servers, which the destructor resets
        // before doors_ goes away. The request count argument is ignored.
        const auto plan = [doors = doors_.get()](const std::string& method, int) { return doors->act(method); };
        doors_->apple = std::make_unique<RawHttpServer>(plan, appleBridge_->baseUrl());
        doors_->google = std::make_unique<RawHttpServer>(plan, googleBridge_->baseUrl());
    }
    // Answers every GET with the same fixed EUR and GBP rates; this server also stands in for the
    // Play web, Quentra and remote-config hosts.
    rates_ = std::make_unique<LoopbackServer>([](httplib::Server& server) {
        server.Get(".*", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"({"result":"success","rates":{"EUR":0.9,"GBP":0.8}})",
                                 "application/json; charset=utf-8");
        });
    });
    appStore_ = std::make_unique<FakeAppStoreConnect>(serverSleeper_, appleBridge_->baseUrl());
    appStore_->setClock(*clock_);
    // Registers the harness key so tokens signed with it are accepted by the fake.
    appStore_->addApiKey(AppleClientHarness::kKeyId, AppleClientHarness::kIssuerId, appleKey_.publicPem);
    subscriptionPrices_ = std::make_unique<FakeSubscriptionPrices>(*appStore_, kSubscriptionId);
    purchasePrices_ = std::make_unique<FakeInAppPurchasePrices>(*appStore_, kPurchaseId);
    googlePlay_ = std::make_unique<FakeGooglePlay>(*clock_, googleEndpoints());
    googlePlay_->addServiceAccount(GoogleClientHarness::kClientEmail, GoogleClientHarness::key().publicPem);
    // Seeding goes through the fakes directly, so serving can start before the prices exist.
    appleBridge_->serve(*appStore_);
    googleBridge_->serve(*googlePlay_);
    seedAppStore();
    seedGooglePlay();

    test::storeAppleCredentials(*tokens_, kAppleConnection, AppleClientHarness::kKeyId, AppleClientHarness::kIssuerId,
                                appleKey_);
    tokens_->put(SecureTokenStore::connectionTokenKey(kGoogleConnection, "service_account_json", StorePlatform::google),
                 GoogleClientHarness::keyFileText());

    sink_ = std::make_unique<Sink>(told_);
    subscription = test::appleProduct(EntityType::subscription, kSubscriptionId, kAppleConnection);
    subscription.name = "Pro";
    purchase = test::appleProduct(EntityType::inAppPurchase, kPurchaseId, kAppleConnection);
    purchase.name = "Coins";
    // Both Play products share the package, the "monthly" base plan and the connection; their ids
    // take the form package|subscription|productId.
    for (auto [product, id, name] :
         {std::tuple{&play, "pro", "Pro Play"}, std::tuple{&playPlus, "plus", "Plus Play"}}) {
        product->id = std::string(kPlayPackage) + "|subscription|" + id;
        product->name = name;
        product->type = EntityType::subscription;
        product->platform = StorePlatform::google;
        product->storeProductId = id;
        product->basePlanId = "monthly";
        product->connectionId = kGoogleConnection;
    }
}

// Controllers go first and settle so their tasks finish against a live scope; the front-door
// servers go last because they relay to the bridges.
StoreWriteRig::~StoreWriteRig()
{
    bulk_.reset();
    editor_.reset();
    settle();
    scope_.reset();
    // What the scope's clients still had in flight ends with them; the servers finish answering.
    settle();
    if (doors_) {
        doors_->apple.reset();
        doors_->google.reset();
    }
}

GoogleApiEndpoints StoreWriteRig::googleEndpoints() const
{
    // The public store pages are another host at Google, which the fake tells apart by it: a
    // server the writes never reach.
    const std::string google = googleBridge_->baseUrl();
    // Token, publisher and reporting calls all go to the Google bridge.
    return GoogleApiEndpoints{.tokenUrl = google + "/token",
                              .androidPublisherBaseUrl = google,
                              .reportingBaseUrl = google,
                              .playStoreWebBaseUrl = rates_->baseUrl()};
}

void StoreWriteRig::seedAppStore()
{
    // pointPrices_ maps every seeded point id to its amount; held and sent read amounts back
    // through it, so an unseeded id yields nothing there.
    for (const TerritoryPrices& territory : kPrices) {
        subscriptionPrices_->setCurrency(territory.iso3, currencyOf(territory.iso3));
        for (const double price : subscriptionLadder()) {
            pointPrices_[subscriptionPrices_->pricePointId(territory.iso3, price)] = price;
        }
        // Each territory starts with an upfront price at its before amount from 2025-01-01.
        subscriptionPrices_->addPrice("current-" + territory.iso3, territory.iso3, kUpfront, territory.before,
                                      "2025-01-01");
    }
    subscriptionPrices_->addPlanAvailability(kUpfront, kTerritories);
    // Stored in ladders_, which LayeredAssets consults first.
    ladders_->put(AppleStaticPricePoints::kAssetKey, subscriptionLadderAsset());

    std::vector<TerritoryPrices> purchaseTerritories = kPrices;
    purchaseTerritories.push_back(kUnitedStates);  // the schedule's base territory
    for (const TerritoryPrices& territory : purchaseTerritories) {
        purchasePrices_->setCurrency(territory.iso3, currencyOf(territory.iso3));
        for (const auto& [tier, price] :
             {std::pair{kBeforeTier, territory.before}, std::pair{kAfterTier, territory.after},
              std::pair{kScheduledTier, territory.scheduled}}) {
            // Each territory gets all three tiers as price points, at its own before, after and
            // scheduled amounts.
            purchasePrices_->addPricePoint(territory.iso3, tier, price);
            pointPrices_[purchasePrices_->pricePointId(territory.iso3, tier)] = price;
        }
        // One open-ended manual price per territory, at the before tier, is what held reads as
        // current.
        purchasePrices_->addManualPrice({.territory = territory.iso3,
                                         .pricePointId = purchasePrices_->pricePointId(territory.iso3, kBeforeTier),
                                         .startDate = std::nullopt,
                                         .endDate = std::nullopt});
    }
}

void StoreWriteRig::seedGooglePlay()
{
    using namespace google_resources;
    // Each Play subscription gets one monthly base plan with a regional config at the before
    // amount for each territory in kPrices.
    for (const char* product : {"pro", "plus"}) {
        std::vector<Json> regions;
        for (const TerritoryPrices& territory : kPrices) {
            regions.push_back(
                Json{{"regionCode", alpha2(territory.iso3)},
                     {"price", FakeGooglePlay::moneyFromAmount(currencyOf(territory.iso3), territory.before)}});
        }
        googlePlay_->addSubscription(kPlayPackage,
                                     google_resources::subscription(kPlayPackage, product, std::string(product),
                                                                    {basePlan("monthly", std::move(regions))}));
    }
}

void StoreWriteRig::scheduleSubscriptionPrices()
{
    for (const TerritoryPrices& territory : kPrices) {
        // Once held is asked about kScheduledDay or later, these prices take over from the current
        // ones; scheduledStays looks for them.
        subscriptionPrices_->addPrice("scheduled-" + territory.iso3, territory.iso3, kUpfront, territory.scheduled,
                                      kScheduledDay);
    }
}

void StoreWriteRig::addMonthlyPlan(const std::string& territory)
{
    // The monthly plan is added for just one territory, at the shared kMonthlyBefore amount.
    subscriptionPrices_->addPrice("monthly-" + territory, territory, kMonthly, kMonthlyBefore, "2025-01-01");
    subscriptionPrices_->addPlanAvailability(kMonthly, {territory});
}

AppScope& StoreWriteRig::scope()
{
    // Built once and reused until restart() or destruction.
    if (scope_) {
        return *scope_;
    }
    // Copied so a restart rebuilds from the same base overrides.
    AppScope::Overrides given = overrides_;
    // The scope builds its own store clients over Qt's network stack.
    given.appleClient = nullptr;
    given.googleClient = nullptr;
    given.appleCatalogue = nullptr;
    // Each client gets its own network manager, but every client shares the same deadlines, so
    // timeOutFrom affects all of them.
    given.httpClientFactory = [deadlines = deadlines_]() -> std::unique_ptr<HttpClient> {
        auto network = std::make_shared<QNetworkAccessManager>();
        deadlines->networks.push_back(network);
        return std::make_unique<DeadlineClient>(std::make_unique<QtHttpClient>(network.get()), deadlines);
    };
    given.secureStore = tokens_;
    given.usageEvents = usage_;
    given.assets = std::make_shared<LayeredAssets>(ladders_);
    given.remoteConfigService = test::offlineRemoteConfig();
    given.messageTranslator
        = [](const std::string& key, const std::map<std::string, std::string>& args) { return english(key, args); };
    // With front doors, only the App Store Connect API and the Android publisher API pass through
    // them; lookup, web and token calls go straight to the bridges.
    given.hosts.appStoreConnectApiBaseUrl = doors_ ? doors_->apple->baseUrl() : appleBridge_->baseUrl();
    given.hosts.appStoreLookupBaseUrl = appleBridge_->baseUrl();
    given.hosts.appStoreWebBaseUrl = appleBridge_->baseUrl();
    given.hosts.google = googleEndpoints();
    if (doors_) {
        given.hosts.google.androidPublisherBaseUrl = doors_->google->baseUrl();
    }
    given.hosts.exchangeRateApiBaseUrl = rates_->baseUrl();
    given.hosts.quentraApiBaseUrl = rates_->baseUrl();
    given.hosts.remoteConfigBaseUrl = rates_->baseUrl();
    // The one writer with the default seams, noting what each store adapter answered.
    given.productPriceWriter = [answers = &answers_](AppScope& scope) {
        // Built from the scope's own providers, so the writer uses the scope's clients and clock.
        auto appleAdapter = std::make_shared<AppleStorePriceUpdateResultAdapter>(scope.appleClientProvider(),
                                                                                 scope.pricingNowProvider());
        auto playAdapter = std::make_shared<GoogleStorePriceUpdateResultAdapter>(scope.googleClientProvider(),
                                                                                 scope.pricingNowProvider());
        ProductPriceWriter::Options options{
            .appleWrite =
                [appleAdapter, answers](PricingEntity entity, AppleClient::ProgressCallback onProgress,
                                        std::string operationId, bool preserve, std::vector<TerritoryPricing> rows,
                                        DateTime startDate) {
                    // answers points at the rig's answers_, which forget() clears.
                    return noted(appleAdapter->updatePricesWithResult(std::move(entity), std::move(onProgress),
                                                                      std::move(operationId), preserve, std::move(rows),
                                                                      startDate),
                                 answers);
                },
            .googleWrite =
                [playAdapter, answers](PricingEntity entity, std::string operationId,
                                       std::vector<TerritoryPricing> rows, std::map<std::string, double> usdRates) {
                    return noted(playAdapter->updatePricesWithResult(std::move(entity), std::move(operationId),
                                                                     std::move(rows), std::move(usdRates)),
                                 answers);
                }};
        return std::make_shared<ProductPriceWriter>(scope, std::move(options));
    };
    scope_ = std::make_unique<AppScope>(std::move(given));
    // Keeps each completed operation whose id starts with price_update_ or bulk_price_update_; an
    // id's first appearance sets its place in cardOrder_, and later changes only overwrite its
    // state.
    QObject::connect(&scope_->progressServiceProvider(), &ProgressService::changed, &loop_, [this] {
        for (const ProgressState& operation : scope_->progressServiceProvider().operations()) {
            if (!operation.isCompleted
                || !(operation.id.starts_with("price_update_") || operation.id.starts_with("bulk_price_update_"))) {
                continue;
            }
            if (!cards_.contains(operation.id)) {
                cardOrder_.push_back(operation.id);
            }
            cards_[operation.id] = operation;
        }
    });
    return *scope_;
}

// Same teardown as the destructor, but the fakes and their recorded state stay, and the next
// scope() builds a fresh scope.
void StoreWriteRig::restart()
{
    bulk_.reset();
    editor_.reset();
    settle();
    scope_.reset();
    settle();
}

EditorMessageSink* StoreWriteRig::sink() const
{
    return sink_.get();
}

EditorStoreWriter& StoreWriteRig::editor()
{
    if (!editor_) {
        // Built lazily over scope(), so asking for the editor also builds the scope.
        editor_ = std::make_unique<EditorStoreWriter>(scope(), EditorStoreWriter::Options{.directDownloadMacOS = true});
    }
    return *editor_;
}

BulkPricingScreenController& StoreWriteRig::bulk()
{
    if (!bulk_) {
        // Translates with the same English texts as the rig's sink.
        bulk_ = std::make_unique<BulkPricingScreenController>(
            scope(),
            [](const std::string& key, const std::map<std::string, std::string>& args) { return english(key, args); });
        ui_ = std::make_unique<Ui>(told_);
        bulk_->setUi(ui_.get());
        // Runs the event loop so requests the controller starts on construction get answered
        // before the test goes on.
        settle();
    }
    return *bulk_;
}

std::optional<StorePrice> StoreWriteRig::held(const PricingEntity& product, const std::string& iso3,
                                              const std::string& day, const std::string& plan) const
{
    // For Play the stored regional price is returned as it is now; day and plan are not consulted.
    if (product.platform == StorePlatform::google) {
        return regionPrice(googlePlay_->subscription(kPlayPackage, *product.storeProductId), alpha2(iso3));
    }
    // The latest start on or before the day; no start is in effect since before any day.
    std::optional<std::pair<std::string, std::string>> latest;  // start day, point id
    const auto consider = [&latest, &day](const std::string& start, const std::string& pointId) {
        // Dates compare as strings, which orders yyyy-mm-dd days; on equal starts the first one
        // seen is kept.
        if (start <= day && (!latest || start > latest->first)) {
            latest = std::pair{start, pointId};
        }
    };
    if (product.type == EntityType::subscription) {
        for (const Json& price : subscriptionPrices_->prices()) {
            if (relatedId(price, "territory") == iso3
                && ascPlanOf(price, "planType") == (plan.empty() ? kUpfront : plan)) {
                consider(ascAttributeText(price, "startDate"), relatedId(price, "subscriptionPricePoint"));
            }
        }
    } else {
        for (const FakeInAppPurchasePrices::StoredPrice& price : purchasePrices_->manualPrices()) {
            // A price ending after the day is still in effect; one with no start reads as "",
            // which precedes every day.
            if (price.territory == iso3 && (!price.endDate || *price.endDate > day)) {
                consider(price.startDate.value_or(""), price.pricePointId);
            }
        }
    }
    // No price in effect, or one whose point was never seeded, yields nothing.
    if (!latest || !pointPrices_.contains(latest->second)) {
        return std::nullopt;
    }
    return StorePrice{
        .territoryCode = iso3, .currencyCode = currencyOf(iso3), .amount = pointPrices_.at(latest->second)};
}

// Returns the first introductory offer stored for the territory whose point is a seeded one.
std::optional<StorePrice> StoreWriteRig::heldOffer(const std::string& iso3) const
{
    for (const Json& offer : subscriptionPrices_->introductoryOffers()) {
        const auto point = pointPrices_.find(relatedId(offer, "subscriptionPricePoint"));
        if (relatedId(offer, "territory") == iso3 && point != pointPrices_.end()) {
            return StorePrice{.territoryCode = iso3, .currencyCode = currencyOf(iso3), .amount = point->second};
        }
    }
    return std::nullopt;
}

bool StoreWriteRig::scheduledStays(const std::string& iso3) const
{
    // Matches any plan's price starting on kScheduledDay in the territory.
    return std::ranges::any_of(subscriptionPrices_->prices(), [&iso3](const Json& price) {
        return relatedId(price, "territory") == iso3 && ascAttributeText(price, "startDate") == kScheduledDay;
    });
}

std::vector<SentPrice> StoreWriteRig::sent(const PricingEntity& product, bool offers) const
{
    std::vector<SentPrice> prices;
    // Territories outside kTerritories are skipped; the returned pointer is valid only until the
    // next push_back.
    const auto add = [&prices](const std::string& territory, double price, const std::string& currency) -> SentPrice* {
        if (std::ranges::find(kTerritories, territory) == kTerritories.end()) {
            return nullptr;
        }
        prices.push_back(SentPrice{.territory = territory, .price = price, .currency = currency});
        return &prices.back();
    };
    if (product.platform == StorePlatform::google) {
        for (const FakeAscRequest& request : googlePlay_->requests()) {
            // Every PATCH of this product counts, so repeated writes contribute repeated entries.
            if (request.raw.method != "PATCH" || !request.path.ends_with("/" + *product.storeProductId)) {
                continue;
            }
            const Json body = request.jsonBody();
            for (const std::string& territory : kTerritories) {
                if (std::optional<StorePrice> price = regionPrice(body, alpha2(territory))) {
                    add(territory, price->amount, price->currencyCode);
                }
            }
        }
        return prices;
    }
    if (product.type == EntityType::subscription) {
        // offers switches between posted introductory offers and posted prices; only prices carry
        // plan and preserve.
        const std::string type = offers ? "subscriptionIntroductoryOffers" : "subscriptionPrices";
        for (const Json& body : subscriptionPrices_->postedBodies()) {
            const Json& data = body.at("data");
            const auto point = pointPrices_.find(relatedId(data, "subscriptionPricePoint"));
            if (data.value("type", "") != type || point == pointPrices_.end()) {
                continue;
            }
            const std::string territory = relatedId(data, "territory");
            if (SentPrice* price = add(territory, point->second, currencyOf(territory)); price != nullptr && !offers) {
                const Json attributes = data.value("attributes", Json::object());
                price->plan = ascPlanOf(data, "planType");
                price->preserve = attributes.value("preserveCurrentPrice", false);
            }
        }
        return prices;
    }
    for (const Json& body : purchasePrices_->postedBodies()) {
        for (const Json& price : body.value("included", Json::array())) {
            const auto point = pointPrices_.find(relatedId(price, "inAppPurchasePricePoint"));
            const Json attributes = price.value("attributes", Json::object());
            // Prices with an end date are skipped, so only the open-ended entries count as sent.
            if (point == pointPrices_.end()
                || (attributes.contains("endDate") && !attributes.at("endDate").is_null())) {
                continue;
            }
            for (const std::string& territory : kTerritories) {
                for (const char* tier : {kBeforeTier, kAfterTier, kScheduledTier}) {
                    // The purchase body names a point, not a territory; the territory is found by
                    // matching the point id against each territory's three tier ids.
                    if (purchasePrices_->pricePointId(territory, tier) == point->first) {
                        add(territory, point->second, currencyOf(territory));
                    }
                }
            }
        }
    }
    return prices;
}

std::vector<std::string> StoreWriteRig::deleted() const
{
    std::vector<std::string> ids;
    for (const FakeAscRequest& request : appStore_->requests()) {
        // Ids come in the order the fake received the DELETEs.
        if (request.raw.method == "DELETE" && request.path.starts_with("/v1/subscriptionPrices/")) {
            ids.push_back(request.path.substr(std::string_view("/v1/subscriptionPrices/").size()));
        }
    }
    return ids;
}

void StoreWriteRig::dropConnectionsFrom(std::string method)
{
    // ASSERT_TRUE in a void function fails the test and returns at once when there are no doors.
    ASSERT_TRUE(doors_) << "the rig was built without front doors";
    const std::lock_guard lock(doors_->mutex);
    doors_->dropFrom = std::move(method);
}

void StoreWriteRig::dropConnectionsOf(std::string method)
{
    ASSERT_TRUE(doors_) << "the rig was built without front doors";
    const std::lock_guard lock(doors_->mutex);
    doors_->dropFrom = std::move(method);
    doors_->onlyThatMethod = true;
}

void StoreWriteRig::timeOutFrom(std::string method)
{
    // Unlocked: the deadlines are read by clients on the test's own thread.
    deadlines_->from = std::move(method);
}

std::vector<std::string> StoreWriteRig::arrived(const std::string& method) const
{
    if (!doors_) {
        return {};
    }
    // Apple's bodies come first, then Google's; without front doors nothing is recorded.
    std::vector<std::string> bodies = doors_->apple->bodies(method);
    for (std::string& body : doors_->google->bodies(method)) {
        bodies.push_back(std::move(body));
    }
    return bodies;
}

std::vector<StorePrice> StoreWriteRig::storePrices(const PricingEntity& product)
{
    if (product.platform == StorePlatform::google) {
        // Builds the scope if needed and blocks until the store client answers.
        return waitFor(scope().googleClientProvider().fetchCurrentPrices(product));
    }
    return waitFor(scope().appleClientProvider().fetchCurrentPrices(product));
}

std::optional<ProgressState> StoreWriteRig::card() const
{
    std::optional<ProgressState> found;
    for (const std::string& id : cardOrder_) {
        // A bulk card wins over any single-product card; among cards of one kind the last
        // first-seen wins. E.g. order [price_update_a, bulk_price_update_b, price_update_c] yields
        // b.
        if (id.starts_with("bulk_price_update_") || !found || !found->id.starts_with("bulk_price_update_")) {
            found = cards_.at(id);
        }
    }
    return found;
}

// Clears only what the rig collected; the fakes' stored prices and recorded requests stay.
void StoreWriteRig::forget()
{
    told_.clear();
    cards_.clear();
    cardOrder_.clear();
    answers_.clear();
}

void StoreWriteRig::settle()
{
    // Real sockets: the loop runs until neither server has waited on the fakes for a while.
    QDeadlineTimer deadline(10000);
    int quiet = 0;
    while (quiet < 30 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const bool busy = appleBridge_->busy() || googleBridge_->busy();
        quiet = busy ? 0 : quiet + 1;
        if (!busy) {
            QThread::msleep(1);
        }
    }
}

void StoreWriteRig::settleUntil(const std::function<bool()>& reached)
{
    // The 120 s budget scales with the test time scale, e.g. 240000 ms at scale 2; running out
    // does not fail the test, so callers check the condition themselves.
    QDeadlineTimer deadline(std::chrono::milliseconds(static_cast<long long>(120000 * test::timeScale())));
    while (!reached() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    settle();
}

}  // namespace ferrolin::store_write_paths
