/*
 * Builds a bulk pricing preview from template drafts and then writes the ready products to the
 * stores. buildPreview matches each enabled draft to a product with findEntity, reads its current
 * store prices through currentPricesOf, computes new territory rows in buildRowsForDraft
 * (restating Google Play rows into each region's store currency and rejecting prices outside
 * Google's range), and keeps only the rows that change something. applyPreview later rereads each
 * product's prices, writes the previewed rows only when those prices still match what the preview
 * was built on, and reports progress weighted by row count. A failing row becomes a translated
 * message on its item instead of ending the run.
 */
#include "services/bulk_pricing/bulk_pricing_update_service.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>

#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/locale_format.h"
#include "foundation/log.h"
#include "foundation/number_text.h"
#include "foundation/text.h"
#include "logic/base_price_followers.h"
#include "logic/bulk_pricing_template_service.h"
#include "logic/change_history/write_outcome.h"
#include "logic/changed_price_rows.h"
#include "logic/code_texts.h"
#include "logic/google_play_pricing.h"
#include "logic/ladders.h"
#include "logic/price_update_rows.h"
#include "logic/store_price_range.h"
#include "logic/strategy_selection_key.h"
#include "logic/territory_names.h"
#include "services/apple/apple_client.h"
#include "services/google/google_client.h"
#include "services/support/safe_error_service.h"
#include "services/support/time_slice.h"

namespace ferrolin {
namespace {

constexpr const char* kProductNotMatchedKey = "bulk_pricing.errors.product_not_matched";
constexpr const char* kLog = "BulkPricingUpdateService";

// A row that cannot be priced for a reason the user can act on: the log keeps the English text,
// the preview shows the sentence of `key`.
class BulkRowError : public StateError {
public:
    BulkRowError(std::string key, const std::string& message, std::map<std::string, std::string> args = {})
        : StateError(message)
        , key_(std::move(key))
        , args_(std::move(args))
    { }
    [[nodiscard]] const std::string& key() const { return key_; }
    [[nodiscard]] const std::map<std::string, std::string>& args() const { return args_; }

private:
    std::string key_;
    std::map<std::string, std::string> args_;
};

// What the preview says about a row that failed: its own sentence, else the sanitised failure's.
std::string rowFailureText(const std::exception_ptr& failure, const MessageTranslator& translate)
{
    // Rethrowing is how the exception's type is examined: a BulkRowError supplies its own key and
    // arguments, while anything else is sanitised to an error code whose text key is translated
    // with no arguments.
    try {
        std::rethrow_exception(failure);
    } catch (const BulkRowError& error) {
        return translate(error.key(), error.args());
    } catch (...) {
        return translate(std::string(errorCodeTextKey(SafeErrorService::sanitize(failure).code)), {});
    }
}

// The regions (alpha-3, in row order) whose new price Google Play would refuse: an amount that
// rounds to nothing, or one above Google's top at today's rate (`usdRates`, units of each currency
// per US dollar; a currency without a rate is bound by highestPrice()).
std::vector<std::string> regionsOutsideGoogleRange(const std::vector<TerritoryPricing>& rows,
                                                   const ExchangeRates& usdRates)
{
    std::vector<std::string> codes;
    for (const TerritoryPricing& row : rows) {
        // A row with no new price is not sent, so it cannot be out of range.
        if (!row.newPricePoint) {
            continue;
        }
        const std::string currency = upperTrimmed(row.currencyCode);
        const auto rate = usdRates.find(currency);
        // The currency is upper-cased and trimmed before the rate lookup, so " usd" and "USD" find
        // the same rate.
        const StorePriceRange range = googlePlayPriceRange(
            currency, rate == usdRates.end() ? std::nullopt : std::optional<double>(rate->second));
        // The check uses the amount googleSentAmount makes of the price, the one that would
        // actually be sent, not the computed customer price.
        if (!range.holds(googleSentAmount(currency, row.newPricePoint->customerPrice))) {
            codes.push_back(upperTrimmed(row.iso3Code));
        }
    }
    return codes;
}

// The strategy as the computation sees it: built-in index keys and "nearest" keep their own
// index; anything else, custom strategies included, computes on the purchasing-power index.
struct Strategy {
    std::string text;
    std::string computationKey;
};

Strategy strategyOf(const BulkPricingTemplateDraft& draft)
{
    // A blank strategy falls back to the purchasing-power strategy "ppp".
    std::string text = trim(draft.strategy);
    if (text.empty()) {
        text = "ppp";
    }
    // The original text is kept for the custom-id lookup while the key is lower-cased; for example
    // "Nearest" computes as "nearest", and an unknown text such as "Foo" computes as "ppp".
    const std::string lower = toLowerAscii(text);
    const bool known = StrategySelectionKey::isBuiltInIndex(lower) || lower == "nearest";
    return Strategy{.text = text, .computationKey = known ? lower : "ppp"};
}

int weightOf(const BulkPricingPreviewItem& item)
{
    // A product's progress weight is its row count, but at least 1 so a product with no rows still
    // moves the bar: 0 rows weigh 1, 30 rows weigh 30.
    return std::max(1, static_cast<int>(item.rows.size()));
}

}  // namespace

// compute_ is built over the same asset and rate repositories and receives the Google client by
// address.
BulkPricingUpdateService::BulkPricingUpdateService(LocalAssetRepository& assets, ExchangeRateRepository& rates,
                                                   PppComputer computer, AppleClient& apple, GoogleClient& google,
                                                   const Clock& clock, MessageTranslator translate)
    : assets_(assets)
    , rates_(rates)
    , compute_(assets, rates, std::move(computer), &google)
    , apple_(apple)
    , google_(google)
    , clock_(clock)
    , translate_(std::move(translate))
{ }

std::optional<PricingEntity> BulkPricingUpdateService::findEntity(const BulkPricingTemplateDraft& draft,
                                                                  const std::vector<PricingEntity>& entities)
{
    const std::string productId = trim(draft.productId);
    const std::string appId = trim(draft.appId);
    const std::string connectionId = trim(draft.connectionId);
    const std::string basePlanId = trim(draft.basePlanId);
    const std::string purchaseOptionId = trim(draft.purchaseOptionId);
    const BulkPricingTemplateService templates;
    for (const PricingEntity& entity : entities) {
        // Platform and type must always match, and so must app and product ids, even when the
        // draft leaves them blank; connection, base plan and purchase option narrow the match only
        // when the draft gives them.
        if (entity.platform != draft.platform || entity.type != draft.productType) {
            continue;
        }
        // A product without a connection id reads as blank, so it never matches a draft that names
        // a connection.
        if (!connectionId.empty() && entity.connectionId.value_or("") != connectionId) {
            continue;
        }
        if (entity.appId() != appId || templates.resolvedProductId(entity) != productId) {
            continue;
        }
        if (!basePlanId.empty() && entity.basePlanId.value_or("") != basePlanId) {
            continue;
        }
        if (!purchaseOptionId.empty() && entity.purchaseOptionId.value_or("") != purchaseOptionId) {
            continue;
        }
        // The first match wins, so with duplicate products in the list the earlier one is used.
        return entity;
    }
    return std::nullopt;
}

QCoro::Task<BulkPricingRowBuild> BulkPricingUpdateService::buildRowsForDraft(std::vector<CustomStrategy> strategies,
                                                                             BulkPricingTemplateDraft draft,
                                                                             PricingEntity entity,
                                                                             std::vector<StorePrice> storePrices,
                                                                             BulkPricingRules rules)
{
    // The negated comparison also rejects NaN, which a plain "less than or equal to zero" test
    // would let through.
    if (!draft.newUsBasePrice || !(*draft.newUsBasePrice > 0)) {
        throw BulkRowError("bulk_pricing.errors.base_price_not_positive", "US base price must be greater than zero.");
    }
    const double typed = *draft.newUsBasePrice;

    const std::vector<AppleTerritory>& territories = assets_.loadAppleTerritoriesFor(entity.type);
    // The base ladder is the USA territory's, matched on the upper-cased alpha-3 code.
    const auto us = std::find_if(territories.begin(), territories.end(), [](const AppleTerritory& territory) {
        return toUpperAscii(territory.countryCode) == "USA";
    });
    if (us == territories.end()) {
        throw BulkRowError("bulk_pricing.errors.us_ladder_unavailable", "US price ladder is not available.");
    }
    const std::vector<ApplePricePoint> ladder = sortLadder(us->points);
    if (ladder.empty()) {
        throw BulkRowError("bulk_pricing.errors.us_ladder_unavailable", "US price ladder is empty.");
    }
    // The typed price is replaced by the ladder point findClosestByPrice picks, so on Apple the
    // used base price can differ from the typed one; both are kept in the build.
    const std::optional<ApplePricePoint> basePoint = findClosestByPrice(ladder, typed);
    if (!basePoint) {
        throw BulkRowError("bulk_pricing.errors.no_matching_price_point", "No matching US price point found.");
    }

    const Strategy strategy = strategyOf(draft);
    PppComputeExtras extras;
    // Only a strategy text that names a custom strategy yields an id, and that strategy must be
    // among those passed in, or the row fails with a message naming the product.
    if (const std::optional<std::string> id = StrategySelectionKey::customIdOf(strategy.text)) {
        const auto custom = std::find_if(strategies.begin(), strategies.end(),
                                         [&id](const CustomStrategy& candidate) { return candidate.id == *id; });
        if (custom == strategies.end()) {
            throw BulkRowError("bulk_pricing.errors.custom_strategy_not_found",
                               "Custom strategy not found for " + draft.productId + ".");
        }
        extras.custom = *custom;
    }

    // With store prices present, the entity's historical prices are replaced by the current
    // amounts keyed by alpha-3 before computing; with none, the entity's own values stay.
    if (!storePrices.empty()) {
        std::map<std::string, double> current;
        for (const auto& [iso3, price] : buildStorePriceByIso3Map(storePrices)) {
            current[iso3] = price.amount;
        }
        entity.historicalPrices = std::move(current);
    }
    // minBasePrice is clamped to at least 0, and nearest-rank mode is on when the rules ask for it
    // or the strategy key is "nearest".
    const PricingOptions options{.baseCountryCode = "US",
                                 .basePricePointId = basePoint->id,
                                 .minBasePrice = std::max(0.0, rules.minBasePrice),
                                 .smoothingExponent = 1.0,
                                 .useNearestRank = rules.useNearestRank || strategy.computationKey == "nearest",
                                 .preferredEnding = rules.preferredEnding};
    const bool google = entity.platform == StorePlatform::google;
    // Google Play has no ladder here: the typed amount itself is the base price, and target prices
    // are used exactly.
    if (google) {
        extras.basePriceOverride = typed;
        extras.useExactTargetPrices = true;
    }

    const Liveness::Token alive = liveness_.token();
    // compute_ runs by the computation key; extras carry any custom strategy and, for Google Play,
    // the base override and exact targets.
    PricingComputation computation = co_await compute_.compute(strategy.computationKey, entity, options, extras);
    alive.check();
    // For Google Play the base point id is made from the typed amount with the "google_custom_"
    // prefix, since there is no ladder point to name.
    BulkPricingRowBuild build{.rows = std::move(computation.rows),
                              .requestedUsBasePrice = typed,
                              .usedUsBasePrice = google ? typed : basePoint->customerPrice,
                              .basePricePointId = google ? "google_custom_" + numberText(typed) : basePoint->id.str()};
    if (google) {
        // Rows are restated first, so the range check below sees each region's price in the
        // currency the store sells it in.
        GoogleRestatement restated
            = co_await restateForGoogle(std::move(build.rows), storePrices, rules.preferredEnding);
        alive.check();
        build.rows = std::move(restated.rows);
        build.leftOutTerritories = std::move(restated.leftOut);
        // A computed price Google would refuse blocks the product here, with the regions named:
        // it is never sent, so the write cannot end in an error that only says "try again".
        const ExchangeRates usdRates = co_await googleRangeRates();
        alive.check();
        // The English message lists alpha-3 codes; the translated one lists territory names
        // formatted for the current locale.
        if (const std::vector<std::string> outside = regionsOutsideGoogleRange(build.rows, usdRates);
            !outside.empty()) {
            std::vector<std::string> names;
            for (const std::string& code : outside) {
                names.push_back(territoryNameOfCode(code, {}, formatLocale()));
            }
            throw BulkRowError("feature_ux.review.risks.price_out_of_range.description",
                               "A new price lies outside Google Play's range in " + join(outside, ", ") + ".",
                               {{"territories", join(names, ", ")}});
        }
    }
    co_return build;
}

QCoro::Task<ExchangeRates> BulkPricingUpdateService::googleRangeRates()
{
    ExchangeRates usdRates;
    // A destroyed owner still propagates to stop the coroutine; any other failure to load rates is
    // only logged and leaves the map empty, so no currency has a rate in the range check.
    try {
        usdRates = co_await rates_.loadRates("USD");
    } catch (const OwnerDestroyedError&) {
        throw;
    } catch (const std::exception& error) {
        logWarning(kLog, "No US dollar rates for Google Play's price range: " + errorText(error));
    }
    co_return usdRates;
}

QCoro::Task<BulkPricingUpdateService::GoogleRestatement>
BulkPricingUpdateService::restateForGoogle(std::vector<TerritoryPricing> rows,
                                           const std::vector<StorePrice>& storePrices,
                                           std::optional<double> preferredEnding)
{
    // The computation priced each region in the currency Google gave it, as Google takes prices.
    GoogleRestatement restated;
    // Without store prices there is nothing to restate against: rows without a new price are
    // dropped, the rest pass unchanged and no region is left out.
    if (storePrices.empty()) {
        for (TerritoryPricing& row : rows) {
            if (row.newPricePoint) {
                restated.rows.push_back(std::move(row));
            }
        }
        co_return restated;
    }
    const InsertionOrderedMap<std::string, StorePrice> byIso3 = buildStorePriceByIso3Map(storePrices);
    const Liveness::Token alive = liveness_.token();
    // Rates of each row currency, read once within this call.
    std::map<std::string, ExchangeRates> ratesByCurrency;
    for (TerritoryPricing& row : rows) {
        if (!row.newPricePoint) {
            continue;
        }
        // Looked up by the row's trimmed, upper-cased alpha-3; a region the store does not sell is
        // left out rather than written.
        const StorePrice* store = byIso3.find(upperTrimmed(row.iso3Code));
        if (store == nullptr) {
            restated.leftOut.insert(upperTrimmed(row.iso3Code));
            continue;
        }
        const std::string storeCurrency = upperTrimmed(store->currencyCode);
        const std::string rowCurrency = upperTrimmed(row.currencyCode);
        if (rowCurrency != storeCurrency) {
            // The store sells the region in another currency than the one it was priced in.
            auto rates = ratesByCurrency.find(rowCurrency);
            // Rates are loaded once per row currency, so several regions priced in the same
            // currency share one load.
            if (rates == ratesByCurrency.end()) {
                ExchangeRates loaded = co_await rates_.loadRates(rowCurrency);
                alive.check();
                rates = ratesByCurrency.emplace(rowCurrency, std::move(loaded)).first;
            }
            const auto rate = rates->second.find(storeCurrency);
            // Without a rate from the row currency to the store currency the region cannot be
            // priced and is left out.
            if (rate == rates->second.end()) {
                restated.leftOut.insert(upperTrimmed(row.iso3Code));
                continue;
            }
            // A minimum of 0 or less means no floor. For example, a row priced 10 in EUR for a
            // region sold in SEK, with a rate of 11.5, goes to roundGooglePlayPrice as 115 SEK, a
            // minimum of 2 becoming 23.
            const double minimum = row.minimumAllowedPrice > 0 ? row.minimumAllowedPrice * rate->second : 0.0;
            const double price = roundGooglePlayPrice(row.newPricePoint->customerPrice * rate->second, storeCurrency,
                                                      preferredEnding, minimum);
            // The new point gets an id made from the rounded price with a "custom_" prefix; it is
            // not a ladder point.
            row.newPricePoint = ApplePricePoint{"custom_" + numberText(price), price};
            row.currencyCode = storeCurrency;
        }
        // Every kept row, converted or not, takes the store's current amount as its old price, in
        // the store's currency.
        row.oldPricePoint = ApplePricePoint{"store_" + numberText(store->amount), store->amount};
        restated.rows.push_back(std::move(row));
    }
    co_return restated;
}

QCoro::Task<BulkPricingPreview> BulkPricingUpdateService::buildPreview(std::vector<CustomStrategy> strategies,
                                                                       std::vector<BulkPricingTemplateDraft> drafts,
                                                                       std::vector<PricingEntity> entities,
                                                                       PreviewProgress onProgress,
                                                                       BulkPricingRules rules)
{
    // Disabled drafts are removed first, so total and the progress indices count only enabled
    // ones.
    std::erase_if(drafts, [](const BulkPricingTemplateDraft& draft) { return !draft.enabled; });
    const int total = static_cast<int>(drafts.size());
    const Liveness::Token alive = liveness_.token();
    BulkPricingPreview preview;
    // Growing the list would copy every item built so far in one go.
    preview.items.reserve(drafts.size());
    // A template may hold tens of thousands of rows: the window gets a turn between slices.
    TimeSlice slice;
    for (int index = 0; index < total; ++index) {
        // Once the time slice is used up, the coroutine gives the event loop a turn and then
        // checks that the service still exists.
        if (slice.spent()) {
            co_await slice.nextTurn();
            alive.check();
        }
        const BulkPricingTemplateDraft& draft = drafts[static_cast<std::size_t>(index)];
        // Progress gives the index before the draft is worked on, 0 of 5 for the first of five,
        // and total of total once all are done.
        if (onProgress) {
            onProgress(index, total, draft.productId);
        }
        BulkPricingPreviewItem item{.draft = draft};
        item.entity = findEntity(draft, entities);
        // An unmatched draft becomes an error item and makes no store request.
        if (!item.entity) {
            item.status = BulkPricingPreviewStatus::error;
            item.message = translate_(kProductNotMatchedKey, {});
            preview.items.push_back(std::move(item));
            continue;
        }
        std::exception_ptr failure;
        BulkPricingRowBuild build;
        // The preview is built against the store's current prices (and so each Google Play
        // region's own currency), as the editor's review is: apply writes these rows as shown.
        std::vector<StorePrice> current;
        // Any failure while reading prices or building rows, other than the owner being destroyed,
        // is captured so it becomes this item's message and the remaining drafts still run.
        try {
            QCoro::Task<std::vector<StorePrice>> read = currentPricesOf(*item.entity);
            current = co_await std::move(read);
            alive.check();
            build = co_await buildRowsForDraft(strategies, draft, *item.entity, current, rules);
        } catch (const OwnerDestroyedError&) {
            throw;
        } catch (...) {
            failure = std::current_exception();
        }
        // Whichever way the awaited work ended, the service must still exist before its members
        // are touched.
        alive.check();
        if (failure) {
            item.status = BulkPricingPreviewStatus::error;
            // The log gets the untranslated error text together with the draft's row number.
            logInfo(kLog, "Preview row " + std::to_string(draft.rowNumber) + ": " + errorText(failure));
            item.message = rowFailureText(failure, translate_);
        } else {
            // Only the rows that filterRowsWithEffectiveChanges keeps against the current store
            // prices are shown and later written.
            item.rows = filterRowsWithEffectiveChanges(build.rows, current);
            if (pricedByBaseSchedule(*item.entity)) {
                // A new base price would move every territory that follows it today: those the
                // rows leave as they are keep their prices as fixed prices.
                std::ranges::move(basePriceHoldRows(current, item.rows, {}), std::back_inserter(item.rows));
            }
            // The prices the rows were built against stay with the item, so applyPreview can tell
            // whether the store has changed since.
            item.storePrices = std::move(current);
            item.requestedUsBasePrice = build.requestedUsBasePrice;
            item.usedUsBasePrice = build.usedUsBasePrice;
            item.leftOutTerritories = std::move(build.leftOutTerritories);
        }
        preview.items.push_back(std::move(item));
    }
    if (onProgress) {
        // The final report passes the translated ready text where earlier reports passed the
        // product id.
        onProgress(total, total, translate_("bulk_pricing.progress.preview_ready", {}));
    }
    co_return preview;
}

QCoro::Task<std::vector<StorePrice>> BulkPricingUpdateService::currentPricesOf(PricingEntity entity)
{
    // A product whose prices cannot be read fails: with no store prices every row would count as
    // changed.
    if (entity.platform == StorePlatform::apple) {
        co_return co_await apple_.fetchCurrentPricesOrFail(std::move(entity));
    }
    // Every product that is not Apple's is read through the Google client.
    co_return co_await google_.fetchCurrentPrices(std::move(entity));
}

// Two price lists match when they cover the same alpha-3 regions, each in the same currency (case
// and spaces ignored) and within 1e-6 in amount; 4.99 against 4.990000001 matches, 4.99 against
// 5.49 does not.
bool sameStorePrices(const std::vector<StorePrice>& shown, const std::vector<StorePrice>& now)
{
    const InsertionOrderedMap<std::string, StorePrice> before = buildStorePriceByIso3Map(shown);
    const InsertionOrderedMap<std::string, StorePrice> after = buildStorePriceByIso3Map(now);
    // Comparing sizes first also catches a region present only in the new list, since the loop
    // walks only the shown list.
    if (before.size() != after.size()) {
        return false;
    }
    for (const auto& [iso3, price] : before) {
        const StorePrice* current = after.find(iso3);
        if (current == nullptr || upperTrimmed(current->currencyCode) != upperTrimmed(price.currencyCode)
            || std::abs(current->amount - price.amount) > 1e-6) {
            return false;
        }
    }
    return true;
}

BulkPricingUpdateService::ProductWrite BulkPricingUpdateService::productWrite(const BulkPricingPreviewItem& item,
                                                                              const BulkApplyObserver& observer,
                                                                              int done, int weight) const
{
    // Without a product progress observer the callback stays empty.
    AppleClient::ProgressCallback onProgress;
    if (observer.productProgress) {
        onProgress = [report = observer.productProgress, name = item.displayName(), done,
                      weight](int completed, int, std::optional<std::string> territory) {
            // The write's own count is clamped to 0..weight and added to the steps finished before
            // this product, so the bar never passes this product's share: done 40, weight 10,
            // completed 15 reports 50.
            report(name, done + std::clamp(completed, 0, weight), territory);
        };
    }
    // A draft without an effective date starts 24 hours from now, in UTC.
    return ProductWrite{.item = item,
                        .startDate = item.draft.effectiveDate.value_or(clock_.now().toUtc().addHours(24)),
                        .onProgress = std::move(onProgress)};
}

QCoro::Task<BulkPricingRunResult>
BulkPricingUpdateService::applyPreview(std::shared_ptr<const BulkPricingPreview> preview, WriteProduct writeProduct,
                                       BulkApplyObserver observer)
{
    // Only ready items are applied; totalSteps sums their weights, the same unit as the done
    // counter reported to the observer.
    const BulkPricingPreviewItemRefs ready = preview->readyItems();
    int totalSteps = 0;
    for (const BulkPricingPreviewItem& item : ready) {
        totalSteps += weightOf(item);
    }
    if (observer.started) {
        observer.started(static_cast<int>(ready.size()), totalSteps);
    }

    const Liveness::Token alive = liveness_.token();
    BulkPricingRunResult result;
    int done = 0;
    for (const BulkPricingPreviewItem& item : ready) {
        const int weight = weightOf(item);
        if (observer.productStarted) {
            observer.productStarted(item.displayName(), done);
        }
        // An item without a product or without rows writes nothing, yet its weight is still
        // counted and it is still reported finished.
        if (item.entity && !item.rows.empty()) {
            ProductWritten outcome;
            std::optional<BulkPricingWriteFailure> failure;
            bool changedInStore = false;
            try {
                // The rows are written exactly as previewed, and only while the store still has
                // the prices they were built against: otherwise the user never saw what would go.
                QCoro::Task<std::vector<StorePrice>> read = currentPricesOf(*item.entity);
                // Prices are read again just before writing and compared with those the preview
                // was built on.
                const std::vector<StorePrice> now = co_await std::move(read);
                alive.check();
                changedInStore = !sameStorePrices(item.storePrices, now);
                if (!changedInStore) {
                    ProductWrite product = productWrite(item, observer, done, weight);
                    // Google Play writes also receive the current US dollar rates, which may be
                    // empty if they could not be loaded.
                    if (item.entity->platform == StorePlatform::google) {
                        // The repository keeps the rates the preview was checked at.
                        product.googleUsdRates = co_await googleRangeRates();
                        alive.check();
                    }
                    QCoro::Task<ProductWritten> write = writeProduct(std::move(product));
                    outcome = co_await std::move(write);
                    alive.check();
                    // A write that reports not written and gives no reason is recorded with the
                    // unknown_error reason.
                    if (!outcome.written) {
                        failure = outcome.failure.value_or(
                            BulkPricingWriteFailure{.reason = writeReasonText("unknown_error")});
                    }
                }
            } catch (const OwnerDestroyedError&) {
                throw;
            } catch (...) {
                // Nothing reached the store: its prices could not be read again.
                failure = BulkPricingWriteFailure{
                    .reason = writeReasonText(SafeErrorService::sanitize(std::current_exception()).code)};
            }
            // A changed store stops the run at this product: it counts as neither updated nor
            // failed, later products are not tried, this one is not reported finished, but
            // finished still receives the result so far.
            if (changedInStore) {
                // Nothing more is written: the caller shows a new preview instead.
                result.storeChanged = true;
                break;
            }
            if (failure) {
                ++result.failedCount;
                // The preview is shared and const, so the item is copied to attach the failure.
                BulkPricingPreviewItem failed = item;
                failed.writeFailure = std::move(failure);
                result.failedItems.push_back(std::move(failed));
            } else {
                ++result.updatedCount;
                BulkPricingPreviewItem written = item;
                written.writeFailure.reset();
                result.updatedItems.push_back(written);
                // A write that reached the store but was not recorded appears in both the updated
                // and the unrecorded items.
                if (!outcome.recorded) {
                    result.unrecordedItems.push_back(std::move(written));
                }
            }
        }
        // done advances by the product's weight whether it was written, failed or had nothing to
        // write.
        done += weight;
        if (observer.productFinished) {
            observer.productFinished(item.displayName(), done);
        }
    }
    if (observer.finished) {
        observer.finished(result);
    }
    co_return result;
}

}  // namespace ferrolin
