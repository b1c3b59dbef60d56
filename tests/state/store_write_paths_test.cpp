// Every store write path against every way a store answers: what the store holds afterwards,
// what the change history says of each territory and what the user is told must agree.

#include <QCoreApplication>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/task_test_support.h"
#include "logic/pricing_editor/editor_store_write_rules.h"
#include "logic/product_write_operation.h"
#include "models/audit_log_entry.h"
#include "models/bulk_pricing_preview.h"
#include "services/apple/apple_api_exception.h"
#include "services/apple/apple_price_update_exception.h"
#include "services/google/google_api_exception.h"
#include "services/progress_service.h"
#include "services/store_price_update_result_adapters.h"
#include "state/bulk_pricing/bulk_pricing_screen_controller.h"
#include "state/pricing_editor/editor_store_writer.h"
#include "state/pricing_scope_fixture.h"
#include "state/product_prices/product_price_writer.h"
#include "support/offline_pricing.h"

namespace ferrolin {
namespace {

// How the store answers a write of several territories.
enum class Store {
    takesAll,
    takesPart,   // refuses FRA on its own
    refusesAll,  // refuses every territory
    goesAway,    // takes the first territory, then answers 503 to everything, reads included
};

const char* storeName(Store store)
{
    switch (store) {
    case Store::takesAll:
        return "takes all";
    case Store::takesPart:
        return "takes part";
    case Store::refusesAll:
        return "refuses all";
    case Store::goesAway:
        return "goes away";
    }
    return "";
}

constexpr const char* kRefused = "FRA";
const std::vector<std::string> kTerritories{"DEU", "FRA", "GBR"};  // sent in this order

std::string alpha2(const std::string& iso3)
{
    return iso3 == "DEU" ? "DE" : iso3 == "FRA" ? "FR" : "GB";
}

std::string currencyOf(const std::string& iso3)
{
    return iso3 == "GBR" ? "GBP" : "EUR";
}

// What App Store Connect answers once it is away.
AppleApiException unavailable(const std::string& path)
{
    return AppleApiException("Failed to fetch " + path + " (HTTP 503).", "https://api.appstoreconnect.apple.com" + path,
                             path, 503, R"({"errors":[{"status":"503","code":"SERVICE_UNAVAILABLE"}]})", {});
}

FailureCause statusCause(int status)
{
    return FailureCause{.kind = FailureKind::httpStatus, .httpStatus = status, .retryAfter = {}};
}

// The App Store as its client reports it: a write names every territory's outcome and fails
// (ApplePriceUpdateException) when any territory failed; a territory the store took but could
// not read back afterwards is written, not confirmed. Reverts delete scheduled prices and report
// the refused ones as skipped; an outage ends a revert with an error after what it deleted.
class AppStore : public FakeAppleClient {
public:
    Store behaviour = Store::takesAll;
    std::map<std::string, std::map<std::string, double>> prices;  // entity id → territory → price
    std::map<std::string, double> offers;                         // territory → offer price

    QCoro::Task<std::vector<StorePrice>> fetchCurrentPrices(PricingEntity entity) override
    {
        if (away_) {
            throw unavailable("/v1/prices");
        }
        std::vector<StorePrice> held;
        for (const auto& [territory, price] : prices[entity.id]) {
            held.push_back({.territoryCode = territory, .currencyCode = currencyOf(territory), .amount = price});
        }
        co_return held;
    }
    QCoro::Task<std::vector<StorePrice>> fetchCurrentPricesOrFail(PricingEntity entity) override
    {
        co_return co_await fetchCurrentPrices(std::move(entity));
    }
    QCoro::Task<std::vector<AppleUpcomingPriceChange>> fetchUpcomingPriceChanges(PricingEntity) override
    {
        if (away_) {
            throw unavailable("/v1/subscriptions/1/prices");
        }
        // A copy: the task would take the member itself.
        co_return std::vector<AppleUpcomingPriceChange>(upcomingChanges);
    }

    QCoro::Task<AppleRevertUpcomingPriceChangesResult> revertUpcomingPriceChanges(PricingEntity,
                                                                                  std::set<std::string> chosen) override
    {
        AppleRevertUpcomingPriceChangesResult result;
        std::vector<AppleUpcomingPriceChange> kept;
        for (const AppleUpcomingPriceChange& change : upcomingChanges) {
            if (!chosen.contains(change.territoryCode)) {
                kept.push_back(change);
            } else if (away_ || !takes(change.territoryCode)) {
                ++result.skippedCount;
                kept.push_back(change);
            } else {
                ++result.deletedCount;
                wentAwayAfter(change.territoryCode);
            }
        }
        upcomingChanges = std::move(kept);
        if (away_) {
            throw unavailable("/v1/subscriptionPrices");
        }
        co_return result;
    }

    QCoro::Task<std::vector<TerritoryWriteOutcome>> updatePrices(PricingEntity entity, ProgressCallback onProgress,
                                                                 bool, std::vector<TerritoryPricing> rows,
                                                                 DateTime) override
    {
        std::vector<TerritoryWriteOutcome> outcomes;
        int written = 0;
        for (const TerritoryPricing& row : rows) {
            TerritoryWriteOutcome outcome = answer(row.iso3Code);
            if (outcome.status == TerritoryWriteStatus::written) {
                prices[entity.id][row.iso3Code] = row.newPricePoint->customerPrice;
                if (onProgress) {
                    onProgress(++written, static_cast<int>(rows.size()), row.iso3Code);
                }
            }
            outcomes.push_back(std::move(outcome));
        }
        co_return finish(std::move(outcomes));
    }

    QCoro::Task<AppleIntroductoryOfferUpdateResult>
    updateIntroductoryOffers(AppleIntroductoryOfferConfiguration, PricingEntity, ProgressCallback onProgress,
                             std::map<std::string, double> asked) override
    {
        std::vector<TerritoryWriteOutcome> outcomes;
        int written = 0;
        // The store is asked in the order the editor lists the territories.
        for (const std::string& territory : kTerritories) {
            if (!asked.contains(territory)) {
                continue;
            }
            TerritoryWriteOutcome outcome = answer(territory);
            if (outcome.status == TerritoryWriteStatus::written) {
                offers[territory] = asked[territory];
                if (onProgress) {
                    onProgress(++written, static_cast<int>(asked.size()), territory);
                }
            }
            outcomes.push_back(std::move(outcome));
        }
        outcomes = finish(std::move(outcomes));
        AppleIntroductoryOfferUpdateResult result{.updatedCount = written};
        for (const TerritoryWriteOutcome& outcome : outcomes) {
            if (!outcome.confirmed) {
                result.unconfirmedTerritories.insert(outcome.iso3Code);
            }
        }
        co_return result;
    }

private:
    [[nodiscard]] bool takes(const std::string& territory) const
    {
        return behaviour == Store::takesAll || behaviour == Store::goesAway
            || (behaviour == Store::takesPart && territory != kRefused);
    }
    void wentAwayAfter(const std::string&)
    {
        if (behaviour == Store::goesAway) {
            away_ = true;
        }
    }
    TerritoryWriteOutcome answer(const std::string& territory)
    {
        if (away_) {
            return {.iso3Code = territory,
                    .status = TerritoryWriteStatus::failed,
                    .reason = "The service is unavailable.",
                    .cause = statusCause(503)};
        }
        if (!takes(territory)) {
            return {.iso3Code = territory,
                    .status = TerritoryWriteStatus::failed,
                    .reason = "The price is not allowed in this territory.",
                    .cause = statusCause(409)};
        }
        wentAwayAfter(territory);
        return {.iso3Code = territory, .status = TerritoryWriteStatus::written};
    }
    // Reads back what was written (which fails once the store is away) and fails the write as
    // the client does when a territory failed.
    std::vector<TerritoryWriteOutcome> finish(std::vector<TerritoryWriteOutcome> outcomes) const
    {
        if (away_) {
            for (TerritoryWriteOutcome& outcome : outcomes) {
                if (outcome.status == TerritoryWriteStatus::written) {
                    outcome.confirmed = false;
                    outcome.reason = "Could not read the written price back: the service is unavailable.";
                    outcome.cause = statusCause(503);
                }
            }
        }
        if (std::ranges::any_of(outcomes, [](const TerritoryWriteOutcome& outcome) {
                return outcome.status == TerritoryWriteStatus::failed;
            })) {
            throw ApplePriceUpdateException("App Store update partially failed.", outcomes);
        }
        return outcomes;
    }

    bool away_ = false;
};

// Google Play as its client reports it: one PATCH carries every region of a product, and Google
// takes it whole or refuses it whole; a refused region refuses the request.
class PlayStore : public FakeGoogleClient {
public:
    Store behaviour = Store::takesAll;
    std::map<std::string, std::map<std::string, double>> prices;  // entity id → alpha-2 region → price

    QCoro::Task<std::vector<StorePrice>> fetchCurrentPrices(PricingEntity entity) override
    {
        std::vector<StorePrice> held;
        for (const auto& [region, price] : prices[entity.id]) {
            held.push_back({.territoryCode = region, .currencyCode = region == "GB" ? "GBP" : "EUR", .amount = price});
        }
        co_return held;
    }

    QCoro::Task<> updatePrices(PricingEntity entity, std::vector<TerritoryPricing> rows) override
    {
        static_cast<void>(co_await FakeGoogleClient::updatePrices(entity, rows));
        switch (behaviour) {
        case Store::takesAll:
            break;
        case Store::takesPart:
        case Store::refusesAll:
            throw GoogleApiException::fromResponse(
                "Google Play refused the price update", 400,
                R"({"error":{"code":400,"message":"Price is too low for region FR.","status":"INVALID_ARGUMENT"}})");
        case Store::goesAway:
            throw GoogleApiException::fromResponse(
                "Google Play refused the price update", 503,
                R"({"error":{"code":503,"message":"The service is currently unavailable.","status":"UNAVAILABLE"}})");
        }
        for (const TerritoryPricing& row : rows) {
            prices[entity.id][row.countryCode] = row.newPricePoint->customerPrice;
        }
    }
};

class Sink : public EditorMessageSink {
public:
    void showEditorMessage(const UserText& message, EditorMessageTone) override { messages.push_back(message.key); }
    std::vector<std::string> messages;
};

class Ui : public BulkPreviewUi {
public:
    QCoro::Task<bool> confirmApply(BulkApplyConfirmation) override { co_return true; }
    QCoro::Task<bool> confirmRevert(BulkPricingPreviewItem) override { co_return true; }
    void notify(const BulkNotice& notice) override
    {
        messages.push_back(notice.title ? notice.title->key
                                        : (notice.kind == BulkNotice::Kind::success ? "success" : "counts"));
    }
    void scrollToPreview() override { }
    std::vector<std::string> messages;
};

std::string keyOnly(const std::string& key, const std::map<std::string, std::string>&)
{
    return key;
}

enum class Path {
    editorSubscription,
    editorInAppPurchase,
    editorGoogle,
    editorRevert,
    introductoryOffers,
    bulkApply,
    bulkRevertApple,
    bulkRevertGoogle,
    rollback,
};

const char* pathName(Path path)
{
    switch (path) {
    case Path::editorSubscription:
        return "editor apply, App Store subscription";
    case Path::editorInAppPurchase:
        return "editor apply, App Store in-app purchase";
    case Path::editorGoogle:
        return "editor apply, Google Play";
    case Path::editorRevert:
        return "editor revert of scheduled prices";
    case Path::introductoryOffers:
        return "introductory offers";
    case Path::bulkApply:
        return "bulk apply";
    case Path::bulkRevertApple:
        return "bulk revert, App Store";
    case Path::bulkRevertGoogle:
        return "bulk revert, Google Play";
    case Path::rollback:
        return "rollback from the price history";
    }
    return "";
}

// What one cell must show.
struct Cell {
    Path path;
    Store store;
    std::set<std::string> taken;  // the territories the store holds the change of afterwards
    // The change-history entry: none, or its status.
    std::optional<AuditEntryStatus> entry;
    std::string message;  // the key the user is told, or the card's closing text
    bool cardSucceeded;
};

class StoreWritePaths : public test::PricingScopeTest {
protected:
    StoreWritePaths()
    {
        apple = appStore;
        google = playStore;
    }

    void TearDown() override
    {
        bulk_.reset();
        settle();
    }

    static void settle()
    {
        for (int turn = 0; turn < 60; ++turn) {
            QCoreApplication::processEvents();
        }
    }

    AppScope& scope()
    {
        if (!scope_) {
            AppScope::Overrides given = overrides();
            given.messageTranslator = &keyOnly;
            given.remoteConfigService = test::offlineRemoteConfig();
            scope_ = std::make_unique<AppScope>(std::move(given));
            QObject::connect(&scope_->progressServiceProvider(), &ProgressService::changed, [this] {
                for (const ProgressState& operation : scope_->progressServiceProvider().operations()) {
                    if (operation.isCompleted && operation.id.starts_with("price_update_")) {
                        card_ = operation;
                    }
                }
            });
        }
        return *scope_;
    }

    static PricingEntity product(EntityType type, StorePlatform platform)
    {
        return PricingEntity{.id = std::string(platform == StorePlatform::apple ? "com.app|" : "com.play|")
                                 + std::string(name(type)) + "|pro",
                             .name = "Pro",
                             .type = type,
                             .platform = platform,
                             .storeProductId = "pro",
                             .storeResourceId = "6450000001",
                             .connectionId = "c1"};
    }

    // From 1 to 2 in every territory; Google Play rows carry the region's code.
    static std::vector<TerritoryPricing> rows(double from = 1, double to = 2)
    {
        std::vector<TerritoryPricing> made;
        for (const std::string& iso3 : kTerritories) {
            made.push_back(TerritoryPricing{.countryCode = alpha2(iso3),
                                            .iso3Code = iso3,
                                            .currencyCode = currencyOf(iso3),
                                            .oldPricePoint = ApplePricePoint{.id = "old", .customerPrice = from},
                                            .newPricePoint = ApplePricePoint{.id = "new", .customerPrice = to}});
        }
        return made;
    }

    static std::vector<StorePrice> storePrices(const PricingEntity& entity, double amount)
    {
        std::vector<StorePrice> held;
        for (const std::string& iso3 : kTerritories) {
            held.push_back({.territoryCode = entity.platform == StorePlatform::google ? alpha2(iso3) : iso3,
                            .currencyCode = currencyOf(iso3),
                            .amount = amount});
        }
        return held;
    }

    void holdPrices(const PricingEntity& entity, double amount)
    {
        for (const StorePrice& price : storePrices(entity, amount)) {
            (entity.platform == StorePlatform::apple ? appStore->prices
                                                     : playStore->prices)[entity.id][price.territoryCode]
                = amount;
        }
    }

    void scheduleEverywhere()
    {
        appStore->upcomingChanges.clear();
        for (const std::string& iso3 : kTerritories) {
            appStore->upcomingChanges.push_back({.territoryCode = iso3,
                                                 .currencyCode = currencyOf(iso3),
                                                 .currentPrice = 1,
                                                 .newPrice = 2,
                                                 .effectiveDate = DateTime::utc(2025, 7, 1)});
        }
    }

    BulkPricingScreenController& bulk()
    {
        if (!bulk_) {
            bulk_ = std::make_unique<BulkPricingScreenController>(scope(), &keyOnly);
            bulk_->setUi(&ui_);
            settle();
        }
        return *bulk_;
    }

    BulkPricingPreviewItem bulkItem(const PricingEntity& entity, std::vector<TerritoryPricing> written)
    {
        BulkPricingPreviewItem item;
        item.entity = entity;
        item.draft.productId = "pro";
        item.draft.strategy = "ppp";
        item.storePrices = storePrices(entity, written.front().oldPricePoint->customerPrice);
        item.rows = std::move(written);
        item.requestedUsBasePrice = 4.99;
        item.usedUsBasePrice = 4.99;
        return item;
    }

    // Runs the path; answers the territories the store holds the change of, by upper-case
    // alpha-3, and the messages the user got.
    std::set<std::string> run(Path path, std::vector<std::string>& messages)
    {
        const PricingEntity subscription = product(EntityType::subscription, StorePlatform::apple);
        const PricingEntity purchase = product(EntityType::inAppPurchase, StorePlatform::apple);
        const PricingEntity play = product(EntityType::subscription, StorePlatform::google);
        EditorStoreWriter editor(scope(), EditorStoreWriter::Options{.directDownloadMacOS = true});
        Sink sink;
        std::set<std::string> taken;
        const auto changedTo = [&taken](const std::map<std::string, double>& held, double price) {
            for (const auto& [code, amount] : held) {
                if (amount == price) {
                    taken.insert(code.size() == 2 ? (code == "DE" ? "DEU" : code == "FR" ? "FRA" : "GBR") : code);
                }
            }
        };
        const auto scheduledGone = [this, &taken] {
            for (const std::string& iso3 : kTerritories) {
                if (std::ranges::none_of(appStore->upcomingChanges, [&iso3](const AppleUpcomingPriceChange& change) {
                        return change.territoryCode == iso3;
                    })) {
                    taken.insert(iso3);
                }
            }
        };
        switch (path) {
        case Path::editorSubscription:
        case Path::editorInAppPurchase: {
            const PricingEntity& entity = path == Path::editorSubscription ? subscription : purchase;
            holdPrices(entity, 1);
            static_cast<void>(
                waitFor(editor.updateApplePrices({.entity = entity,
                                                  .strategyLabel = "PPP",
                                                  .operationId = priceUpdateOperationId(entity) + "::set",
                                                  .write = {.rows = rows(), .startDate = DateTime::utc(2025, 6, 2)},
                                                  .storePrices = storePrices(entity, 1)},
                                                 &sink)));
            changedTo(appStore->prices[entity.id], 2);
            break;
        }
        case Path::editorGoogle:
            holdPrices(play, 1);
            static_cast<void>(waitFor(editor.updateGooglePrices({.entity = play,
                                                                 .strategyLabel = "PPP",
                                                                 .operationId = priceUpdateOperationId(play) + "::set",
                                                                 .write = {.rows = rows()},
                                                                 .storePrices = storePrices(play, 1)},
                                                                &sink)));
            changedTo(playStore->prices[play.id], 2);
            break;
        case Path::editorRevert:
            scheduleEverywhere();
            static_cast<void>(
                waitFor(editor.revertAppleUpcomingChanges({.entity = subscription,
                                                           .operationId = priceUpdateOperationId(subscription),
                                                           .territories = {kTerritories.begin(), kTerritories.end()}},
                                                          &sink)));
            scheduledGone();
            break;
        case Path::introductoryOffers: {
            AppleIntroOfferWriteRequest request{.entity = subscription,
                                                .introConfiguration = {.offerMode = "PAY_UP_FRONT",
                                                                       .duration = "ONE_MONTH",
                                                                       .numberOfPeriods = 1,
                                                                       .targetSubscriptionPlanType = "UPFRONT"},
                                                .strategyLabel = "PPP"};
            for (const std::string& iso3 : kTerritories) {
                request.ladders[iso3] = {ApplePricePoint{.id = iso3 + "-2", .customerPrice = 2}};
                request.introOverrides[iso3] = iso3 + "-2";
                request.territoryCurrencies[iso3] = currencyOf(iso3);
            }
            static_cast<void>(waitFor(editor.updateAppleIntroductoryOffers(request, &sink)));
            changedTo(appStore->offers, 2);
            break;
        }
        case Path::bulkApply: {
            holdPrices(subscription, 1);
            bulk().setPreview(
                std::make_shared<BulkPricingPreview>(BulkPricingPreview{.items = {bulkItem(subscription, rows())}}));
            waitFor(bulk().applyPreview());
            settle();
            changedTo(appStore->prices[subscription.id], 2);
            break;
        }
        case Path::bulkRevertApple:
        case Path::bulkRevertGoogle: {
            const bool onApple = path == Path::bulkRevertApple;
            const PricingEntity& entity = onApple ? subscription : play;
            if (onApple) {
                scheduleEverywhere();
            }
            holdPrices(entity, 2);
            const BulkPricingPreviewItem item = bulkItem(entity, rows());
            bulk().setPreview(std::make_shared<BulkPricingPreview>(BulkPricingPreview{.items = {item}}));
            waitFor(bulk().revertPreviewItem(item));
            settle();
            if (onApple) {
                scheduledGone();
            } else {
                changedTo(playStore->prices[play.id], 1);
            }
            break;
        }
        case Path::rollback: {
            holdPrices(play, 2);
            std::vector<AuditLogChange> changes;
            for (const std::string& iso3 : kTerritories) {
                AuditLogChange change;
                change.countryCode = iso3;
                change.entityId = play.id;
                change.oldPrice = 1;
                change.newPrice = 2;
                change.currencyCode = currencyOf(iso3);
                changes.push_back(change);
            }
            static_cast<void>(waitFor(editor.rollbackGooglePricesFromAudit(
                {.entity = play, .changes = changes, .storePrices = storePrices(play, 2)}, &sink)));
            changedTo(playStore->prices[play.id], 1);
            break;
        }
        }
        settle();
        messages = sink.messages;
        messages.insert(messages.end(), ui_.messages.begin(), ui_.messages.end());
        return taken;
    }

    std::shared_ptr<AppStore> appStore = std::make_shared<AppStore>();
    std::shared_ptr<PlayStore> playStore = std::make_shared<PlayStore>();
    std::unique_ptr<AppScope> scope_;
    std::unique_ptr<BulkPricingScreenController> bulk_;
    Ui ui_;
    std::optional<ProgressState> card_;
};

constexpr AuditEntryStatus done = AuditEntryStatus::done;
constexpr AuditEntryStatus unknown = AuditEntryStatus::outcomeUnknown;
const std::set<std::string> all{"DEU", "FRA", "GBR"};
const std::set<std::string> allButRefused{"DEU", "GBR"};
const std::set<std::string> first{"DEU"};
const std::set<std::string> none{};

// One row per cell. The per-territory lines of the entry are checked against the store's state
// for every row: a territory the store holds is never failed, one it does not hold is never
// succeeded, and one it took but could not read back is written, not confirmed.
TEST_F(StoreWritePaths, TheStoreTheHistoryAndTheMessageAgree)
{
    const std::string appleFailed = "pricing.app_store_update_failed_title";
    const std::vector<Cell> cells{
        {Path::editorSubscription, Store::takesAll, all, done, "prices_updated_notification_body", true},
        {Path::editorSubscription, Store::takesPart, allButRefused, done, appleFailed, false},
        {Path::editorSubscription, Store::refusesAll, none, done, appleFailed, false},
        {Path::editorSubscription, Store::goesAway, first, done, appleFailed, false},
        {Path::editorInAppPurchase, Store::takesAll, all, done, "prices_updated_notification_body", true},
        {Path::editorInAppPurchase, Store::takesPart, allButRefused, done, appleFailed, false},
        {Path::editorInAppPurchase, Store::refusesAll, none, done, appleFailed, false},
        {Path::editorInAppPurchase, Store::goesAway, first, done, appleFailed, false},
        {Path::editorGoogle, Store::takesAll, all, done, "prices_updated_google_play", true},
        {Path::editorGoogle, Store::takesPart, none, done, "errors.store_refused", false},
        {Path::editorGoogle, Store::refusesAll, none, done, "errors.store_refused", false},
        {Path::editorGoogle, Store::goesAway, none, done, "errors.store_server_error", false},
        {Path::editorRevert, Store::takesAll, all, done, "feature_ux.pricing_editor.revert_success", true},
        {Path::editorRevert, Store::takesPart, allButRefused, done, "feature_ux.pricing_editor.revert_partial", false},
        {Path::editorRevert, Store::refusesAll, none, done, "feature_ux.pricing_editor.revert_skipped", false},
        {Path::editorRevert, Store::goesAway, first, unknown, "bulk_pricing.messages.revert_failed", false},
        {Path::introductoryOffers, Store::takesAll, all, done, "feature_ux.pricing_editor.intro_updated", true},
        {Path::introductoryOffers, Store::takesPart, allButRefused, done, "pricing.failed_to_update_intro_offers",
         false},
        {Path::introductoryOffers, Store::refusesAll, none, done, "pricing.failed_to_update_intro_offers", false},
        {Path::introductoryOffers, Store::goesAway, first, done, "pricing.failed_to_update_intro_offers", false},
        {Path::bulkApply, Store::takesAll, all, done, "bulk_pricing.titles.update", true},
        {Path::bulkApply, Store::takesPart, allButRefused, done, "counts", false},
        {Path::bulkApply, Store::refusesAll, none, std::nullopt, "counts", false},
        {Path::bulkApply, Store::goesAway, first, done, "counts", false},
        {Path::bulkRevertApple, Store::takesAll, all, done, "bulk_pricing.messages.revert_completed", true},
        {Path::bulkRevertApple, Store::takesPart, allButRefused, done, "bulk_pricing.messages.revert_failed", false},
        {Path::bulkRevertApple, Store::refusesAll, none, std::nullopt, "bulk_pricing.messages.revert_failed", false},
        {Path::bulkRevertApple, Store::goesAway, first, unknown, "bulk_pricing.messages.revert_failed", false},
        {Path::bulkRevertGoogle, Store::takesAll, all, done, "bulk_pricing.messages.revert_completed", true},
        {Path::bulkRevertGoogle, Store::takesPart, none, std::nullopt, "bulk_pricing.messages.revert_failed", false},
        {Path::bulkRevertGoogle, Store::refusesAll, none, std::nullopt, "bulk_pricing.messages.revert_failed", false},
        {Path::bulkRevertGoogle, Store::goesAway, none, std::nullopt, "bulk_pricing.messages.revert_failed", false},
        {Path::rollback, Store::takesAll, all, done, "feature_ux.pricing_editor.google_revert_success", true},
        {Path::rollback, Store::takesPart, none, done, "pricing.failed_to_revert_google_play_prices", false},
        {Path::rollback, Store::refusesAll, none, done, "pricing.failed_to_revert_google_play_prices", false},
        {Path::rollback, Store::goesAway, none, done, "pricing.failed_to_revert_google_play_prices", false},
    };
    for (const Cell& cell : cells) {
        SCOPED_TRACE(std::string(pathName(cell.path)) + ", store " + storeName(cell.store));
        database->clearAll();
        TearDown();
        scope_.reset();
        card_.reset();
        ui_.messages.clear();
        appStore = std::make_shared<AppStore>();
        playStore = std::make_shared<PlayStore>();
        apple = appStore;
        google = playStore;
        appStore->behaviour = cell.store;
        playStore->behaviour = cell.store;

        std::vector<std::string> messages;
        const std::set<std::string> taken = run(cell.path, messages);

        // (a) The store.
        EXPECT_EQ(taken, cell.taken);
        // (b) The history: the entry and every territory's line agree with the store.
        const std::vector<AuditLogEntry> entries = database->loadAuditLogs(10, 0);
        ASSERT_EQ(entries.size(), cell.entry ? 1U : 0U);
        if (cell.entry) {
            const AuditLogEntry& entry = entries[0];
            EXPECT_EQ(entry.status, *cell.entry);
            EXPECT_EQ(entry.success, cell.taken == all && cell.cardSucceeded);
            if (entry.status == done) {
                for (const AuditLogChange& line : entry.changes) {
                    SCOPED_TRACE(line.countryCode);
                    const bool held = taken.contains(line.countryCode);
                    EXPECT_EQ(line.status,
                              held ? AuditChangeStatus::succeeded
                                   : (line.status == AuditChangeStatus::skipped ? AuditChangeStatus::skipped
                                                                                : AuditChangeStatus::failed));
                    // Taken while the store went away: it could not be read back.
                    const bool unconfirmed = held && cell.store == Store::goesAway;
                    EXPECT_EQ(line.errorCode == std::optional<std::string>(kNotConfirmedCode), unconfirmed)
                        << line.errorCode.value_or("none");
                }
                // A product the store took in part keeps naming what changed.
                for (const std::string& territory : taken) {
                    EXPECT_TRUE(std::ranges::any_of(entry.changes, [&territory](const AuditLogChange& line) {
                        return line.countryCode == territory;
                    })) << territory;
                }
            }
        }
        // (c) What the user is told: a notice, or the card's closing text.
        ASSERT_TRUE(card_.has_value());
        EXPECT_EQ(card_->success, cell.cardSucceeded);
        std::vector<std::string> told = messages;
        told.push_back(card_->completionMessage.value_or(""));
        EXPECT_TRUE(std::ranges::find(told, cell.message) != told.end()) << "told: " << testing::PrintToString(told);
    }
}

}  // namespace
}  // namespace ferrolin
