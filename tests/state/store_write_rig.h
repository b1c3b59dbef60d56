#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_app_store_connect.h"
#include "fakes/fake_google_play.h"
#include "fakes/fake_in_app_purchase_prices.h"
#include "fakes/fake_subscription_prices.h"
#include "fakes/in_memory_secure_token_store.h"
#include "fakes/loopback_http_bridge.h"
#include "fakes/loopback_server.h"
#include "fakes/memory_asset_bundle.h"
#include "fakes/raw_http_server.h"
#include "fakes/recording_quentra_service.h"
#include "fakes/test_ec_key.h"
#include "foundation/clock.h"
#include "logic/bulk_pricing/bulk_preview_rules.h"
#include "models/audit_log_entry.h"
#include "models/pricing_entity.h"
#include "models/store_price.h"
#include "models/store_price_update_result.h"
#include "models/user_text.h"
#include "services/progress_state.h"
#include "services/support/sleeper.h"
#include "state/app_scope.h"
#include "state/bulk_pricing/bulk_pricing_screen_controller.h"
#include "state/pricing_editor/editor_store_writer.h"

// The store-write table's world: App Store Connect and Google Play served on 127.0.0.1 by the
// fake servers, one product of each kind with its prices there, and a scope over an in-memory
// database whose store clients are the ones the scope builds itself (the real App Store Connect
// and Google Play clients over Qt's network stack). What a write leaves behind is read where it
// lives: the prices from the servers, the entry from the database, the card from the progress
// registry and the messages from the page's sink.

namespace ferrolin::store_write_paths {

// The prices of one reviewed territory, each its own, so that a price sent to another territory
// or plan never passes for the right one: what every product sells at there now (the
// subscription's UPFRONT plan, the purchase, the Google Play base plan), what the reviews move it
// to, the price a cell may have scheduled from kScheduledDay, and an introductory offer.
struct TerritoryPrices {
    std::string iso3{};
    double before = 0.0;
    double after = 0.0;
    double scheduled = 0.0;
    double offer = 0.0;
};
inline const std::vector<TerritoryPrices> kPrices{
    {.iso3 = "DEU", .before = 4.99, .after = 5.99, .scheduled = 6.99, .offer = 2.99},
    {.iso3 = "FRA", .before = 3.99, .after = 7.99, .scheduled = 9.99, .offer = 1.99},
    {.iso3 = "GBR", .before = 2.99, .after = 8.99, .scheduled = 10.99, .offer = 0.99}};
inline const std::vector<std::string> kTerritories{"DEU", "FRA", "GBR"};  // reviewed in this order
// The in-app purchase's schedule is based on the United States, which no review touches.
inline constexpr TerritoryPrices kUnitedStates{.iso3 = "USA", .before = 4.99, .after = 5.99, .scheduled = 6.99};
// The subscription's MONTHLY commitment plan where a cell adds it: 0.49 a month now. A new upfront
// price takes it to the ladder's point nearest to the same share of the new price (0.49 / 4.99 of
// 5.99 in DEU): 0.59.
inline constexpr double kMonthlyBefore = 0.49;
inline constexpr double kMonthlyAfter = 0.59;
// The plans of a subscription's prices on the App Store; a line of another product names none.
inline constexpr const char* kUpfront = "UPFRONT";
inline constexpr const char* kMonthly = "MONTHLY";
// The clock stands at 2025-06-01 12:00 UTC, so kStartDay is the first day a new App Store price
// may start.
inline constexpr const char* kStartDay = "2025-06-02";
inline constexpr const char* kScheduledDay = "2025-07-01";

[[nodiscard]] const TerritoryPrices& pricesOf(const std::string& iso3);
[[nodiscard]] std::string alpha2(const std::string& iso3);
[[nodiscard]] std::string currencyOf(const std::string& iso3);

// Texts as the user reads them in en-US: the shipped translation file's text of the key, filled
// in as the application fills it (ICU for a text with a typed argument); a key the file does not
// hold fails. What the program translates before it passes a text on (a reason inside a
// sentence) arrives as English in the argument.
[[nodiscard]] std::string english(const std::string& key, const std::map<std::string, std::string>& args);
[[nodiscard]] std::string english(const UserText& text);

// One thing the user was told: an editor message with the sentences after it, or a bulk notice
// (its title, else its first line), and its whole text in en-US: the editor's sentence, then the
// sentences after it on a line of their own; the notice as the workspace shows it.
struct Said {
    UserText message{};
    std::vector<UserText> details{};
    std::string text{};
};

// A price a write request carried, as the server received it.
struct SentPrice {
    std::string territory{};  // upper-case alpha-3
    double price = 0.0;
    std::string currency{};
    // The subscription price's plan (kUpfront, kMonthly); empty for any other price.
    std::string plan{};
    // Whether an App Store subscription price asked to keep existing subscribers on their current
    // price ("preserveCurrentPrice"); none for any other price.
    std::optional<bool> preserve{};
};

struct ClientDeadlines;

class StoreWriteRig {
public:
    // `base`: the scope's overrides (database, clock, preferences, …); the store clients, the
    // HTTP stack, the credential store, the assets and the translator are the rig's. With
    // `frontDoors` the clients reach App Store Connect and Google Play's publishing API through a
    // bare server in front of each, which passes every request on until dropConnectionsFrom().
    StoreWriteRig(AppScope::Overrides base, std::shared_ptr<const Clock> clock, bool frontDoors = false);
    ~StoreWriteRig();
    StoreWriteRig(const StoreWriteRig&) = delete;
    StoreWriteRig& operator=(const StoreWriteRig&) = delete;

    // The scope, built on first use.
    [[nodiscard]] AppScope& scope();
    // The program stops and starts again over the same database and stores: the scope and the
    // pages go, and the next use builds them anew.
    void restart();
    [[nodiscard]] EditorStoreWriter& editor();
    [[nodiscard]] EditorMessageSink* sink() const;
    [[nodiscard]] BulkPricingScreenController& bulk();

    // The products: an App Store auto-renewable subscription and in-app purchase, and two Google
    // Play subscriptions (one base plan each).
    PricingEntity subscription;
    PricingEntity purchase;
    PricingEntity play;
    PricingEntity playPlus;

    [[nodiscard]] FakeAppStoreConnect& appStore() { return *appStore_; }
    [[nodiscard]] FakeSubscriptionPrices& subscriptionPrices() { return *subscriptionPrices_; }
    [[nodiscard]] FakeInAppPurchasePrices& purchasePrices() { return *purchasePrices_; }
    [[nodiscard]] FakeGooglePlay& googlePlay() { return *googlePlay_; }
    [[nodiscard]] LoopbackHttpBridge& appleBridge() { return *appleBridge_; }
    [[nodiscard]] LoopbackHttpBridge& googleBridge() { return *googleBridge_; }

    // The subscription's scheduled price from kScheduledDay in every territory (ids
    // "scheduled-<iso3>").
    void scheduleSubscriptionPrices();
    // The subscription's MONTHLY commitment plan in the territory, at kMonthlyBefore a month now.
    void addMonthlyPlan(const std::string& territory);

    // The price the product's server holds for the territory on the day ("YYYY-MM-DD"): the
    // subscription's price of the plan (kUpfront unless named), the purchase's manual price, the
    // Google Play base plan's price (which has no days); none without a price.
    [[nodiscard]] std::optional<StorePrice> held(const PricingEntity& product, const std::string& iso3,
                                                 const std::string& day, const std::string& plan = {}) const;
    [[nodiscard]] std::optional<StorePrice> heldOffer(const std::string& iso3) const;
    [[nodiscard]] bool scheduledStays(const std::string& iso3) const;
    // The new prices the product's write requests carried, in the order the server got them:
    // subscription prices of either plan (or introductory offers), the purchase's open-ended
    // manual prices of the reviewed territories, the base plan's regional prices.
    [[nodiscard]] std::vector<SentPrice> sent(const PricingEntity& product, bool offers = false) const;
    // The price ids DELETE requests named.
    [[nodiscard]] std::vector<std::string> deleted() const;

    // From the next request of the method on, every request that reaches a front door is read
    // whole and its connection reset before a byte of an answer: the store never gets it, and
    // the client cannot tell whether it did. Needs the front doors.
    void dropConnectionsFrom(std::string method);
    // The same for the requests of the method only: every other request passes, so that what the
    // store holds can be read.
    void dropConnectionsOf(std::string method);
    // The next request of the method reaches the store, which takes it, and its answer does not
    // come back before the client's deadline: the client's request times out. From then on the
    // store answers nothing in time: every request times out without reaching it.
    void timeOutFrom(std::string method);
    // The bodies of the requests of the method that reached the front doors, in arrival order.
    [[nodiscard]] std::vector<std::string> arrived(const std::string& method) const;

    // The product's current prices as its client reads them from the store.
    [[nodiscard]] std::vector<StorePrice> storePrices(const PricingEntity& product);

    // What the user got since the last forget().
    [[nodiscard]] const std::vector<Said>& told() const { return told_; }
    // The card the write closed with: the bulk run's, else the last price operation's.
    [[nodiscard]] std::optional<ProgressState> card() const;
    // What the store adapters answered, in order.
    [[nodiscard]] const std::vector<StorePriceUpdateResult>& answers() const { return answers_; }
    void forget();

    // Runs the event loop until no request waits on a server and nothing is left to do.
    void settle();
    // Runs the event loop until `reached` holds, however long a loaded machine takes to get there
    // (a generous deadline only ends a test that would hang), then settles.
    void settleUntil(const std::function<bool()>& reached);

private:
    class Sink;
    class Ui;
    [[nodiscard]] GoogleApiEndpoints googleEndpoints() const;
    void seedAppStore();
    void seedGooglePlay();

    std::shared_ptr<const Clock> clock_;
    AppScope::Overrides overrides_;
    QObject loop_;
    VirtualSleeper serverSleeper_;
    TestEcKey appleKey_ = TestEcKey::generateP256();
    std::shared_ptr<InMemorySecureTokenStore> tokens_ = std::make_shared<InMemorySecureTokenStore>();
    std::shared_ptr<RecordingQuentraService> usage_ = std::make_shared<RecordingQuentraService>();
    std::shared_ptr<MemoryAssetBundle> ladders_ = std::make_shared<MemoryAssetBundle>();
    // Declared before the bridges and the scope, which go first.
    std::unique_ptr<FakeAppStoreConnect> appStore_;
    std::unique_ptr<FakeSubscriptionPrices> subscriptionPrices_;
    std::unique_ptr<FakeInAppPurchasePrices> purchasePrices_;
    std::unique_ptr<FakeGooglePlay> googlePlay_;
    std::map<std::string, double> pointPrices_;  // the subscription's and the purchase's point ids
    std::unique_ptr<LoopbackHttpBridge> appleBridge_;
    std::unique_ptr<LoopbackHttpBridge> googleBridge_;
    std::unique_ptr<LoopbackServer> rates_;
    struct Doors;
    std::shared_ptr<Doors> doors_;
    std::shared_ptr<ClientDeadlines> deadlines_;
    std::vector<Said> told_;
    std::map<std::string, ProgressState> cards_;
    std::vector<std::string> cardOrder_;
    std::vector<StorePriceUpdateResult> answers_;
    std::unique_ptr<AppScope> scope_;
    std::unique_ptr<Sink> sink_;
    std::unique_ptr<Ui> ui_;
    std::unique_ptr<EditorStoreWriter> editor_;
    std::unique_ptr<BulkPricingScreenController> bulk_;
};

}  // namespace ferrolin::store_write_paths
