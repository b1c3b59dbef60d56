/*
 * Rolls recorded Google Play price lines back to their old amounts and drives the sheet that
 * offers this. rollbackGooglePrices checks for regions whose currency changed, then builds the
 * rows to send and loads US dollar rates. It hands one request to the scope's product price writer
 * and turns the writer's status into messages. AuditRollbackModel watches the product's store
 * prices and the progress service. From the selection it derives the gate and the confirmation
 * question, runs rollbackGooglePrices, and keeps each sent region's outcome keyed by upper-cased,
 * trimmed ISO3 code.
 */
#include "state/product_prices/audit_rollback.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <memory>
#include <utility>

#include "foundation/asset_bundle.h"
#include "foundation/errors.h"
#include "foundation/locale_format.h"
#include "foundation/log.h"
#include "foundation/message_format.h"
#include "foundation/text.h"
#include "logic/change_history/audit_entry_view_model.h"
#include "logic/change_history/audit_lookup.h"
#include "logic/change_history/google_rollback_rows.h"
#include "logic/pricing_editor/editor_store_write_rules.h"
#include "logic/product_write_operation.h"
#include "logic/territory_names.h"
#include "models/stored_user_text.h"
#include "services/pricing/exchange_rate_repository.h"
#include "services/progress_service.h"
#include "state/app_scope.h"
#include "state/watch.h"

namespace ferrolin {

namespace {

// Message keys, given to the translator or stored as UserText; the asset is the territory table
// that supplies names.
constexpr const char* kRollbackTitle = "pricing.reverting_google_play_prices_title";
constexpr const char* kRollbackSucceeded = "feature_ux.pricing_editor.google_revert_success";
constexpr const char* kMatchStorePrices = "pricing.territories_match_store_prices";
constexpr const char* kRollbackCurrencyChanged = "pricing.rollback_currency_changed";
constexpr const char* kWriteInProgress = "pricing.write_in_progress";
constexpr const char* kAuditNotSaved = "pricing.audit_entry_not_saved";
constexpr const char* kTerritoriesAsset = "assets/data/apple_territories.json";
constexpr const char* kConfirmTitle = "pricing.rollback_confirm_title";
constexpr const char* kConfirmBody = "pricing.rollback_confirm_body";
constexpr const char* kNamesAndMore = "feature_ux.review.territories_and_more";
// Enough names to recognise the write; the count says the rest.
constexpr std::size_t kNamesShown = 5;

// A message with no details, from a key, its tone and its arguments.
AuditRollbackMessage said(const char* key, WriteOutcomeTone tone, std::map<std::string, std::string> args = {})
{
    return AuditRollbackMessage{.message = UserText{.key = key, .args = std::move(args)}, .details = {}, .tone = tone};
}

// Takes the write's outcome words as they are: title, details and tone.
AuditRollbackMessage said(const WriteOutcomeWords& words)
{
    return AuditRollbackMessage{.message = words.title, .details = words.details, .tone = words.tone};
}

}  // namespace

QCoro::Task<AuditRollbackResult> rollbackGooglePrices(AppScope* scope, PricingEntity product,
                                                      std::vector<AuditLogChange> changes,
                                                      std::vector<StorePrice> storePrices)
{
    AuditRollbackResult result;
    // A region sold in another currency since cannot take its recorded amount back: nothing is
    // sent, and the user is told which regions stand in the way.
    if (const std::vector<std::string> changed = googleRollbackCurrencyChanges(changes, storePrices);
        !changed.empty()) {
        const std::string locale = formatLocale();
        std::vector<std::string> regions;
        for (const std::string& iso3 : changed) {
            // The name map passed here is empty, so these labels do not use the territory table
            // that the confirmation question loads.
            regions.push_back(territoryLabel(iso3, {}, locale).name);
        }
        result.messages.push_back(said(kRollbackCurrencyChanged, WriteOutcomeTone::warning,
                                       {{"regions", formatList(inNameOrder(std::move(regions), locale), locale)}}));
        co_return result;
    }
    std::vector<TerritoryPricing> rows = buildGoogleRollbackRows(changes, storePrices);
    // With no rows nothing is sent, and the user is told that the territories match the store's
    // prices.
    if (rows.empty()) {
        result.messages.push_back(said(kMatchStorePrices, WriteOutcomeTone::info));
        co_return result;
    }
    const MessageTranslator translate = scope->messageTranslatorProvider();
    // Today's rates bound what is sent as the editor's writes are bound: the smallest amount
    // always, the top only where a rate is known. Rates that cannot be loaded never stop putting
    // back prices the store already held.
    std::map<std::string, double> usdRates;
    try {
        usdRates = co_await scope->exchangeRateRepositoryProvider().loadRates("USD");
    } catch (const OwnerDestroyedError&) {
        throw;
    } catch (const std::exception& error) {
        logWarning("AuditRollback", "No US dollar rates for Google Play's price range: " + errorText(error));
    }
    // The history's lines name no country: the rollback knows only their codes.
    const std::map<std::string, std::string> noNames;
    // One write per product: the rollback joins the editor's family, so neither starts while
    // the other runs.
    ProductPriceWriteRequest write{
        .start = {.entity = product,
                  .operationId = priceUpdateOperationId(product) + "::rollback",
                  .title = translate(kRollbackTitle, {}),
                  .totalSteps = std::nullopt,
                  .foreground = true},
        .rows = std::move(rows),
        .googleUsdRates = std::move(usdRates),
        // The entry names itself a rollback; its lines name no strategy, since none made the
        // prices they put back.
        .audit = StoreWriteAuditInput{.storePrices = storePrices,
                                      .countryNames = &noNames,
                                      .summary = storedUserText({.key = std::string(kRollbackSummaryKey), .args = {}})},
        .action = WriteAction::rollback};
    QCoro::Task<ProductPriceWriteResult> task = scope->productPriceWriterProvider().writePrices(std::move(write));
    const ProductPriceWriteResult outcome = co_await std::move(task);
    result.written = outcome.written();
    // Only an ended write reaches the store. nothingToSend and busy return at once with a single
    // message and no audit warning. ended keeps the store's answer and words the outcome as a
    // Google rollback.
    switch (outcome.status) {
    case ProductPriceWriteStatus::nothingToSend:
        result.messages.push_back(said(kMatchStorePrices, WriteOutcomeTone::info));
        co_return result;
    case ProductPriceWriteStatus::busy:
        result.messages.push_back(said(kWriteInProgress, WriteOutcomeTone::warning));
        co_return result;
    case ProductPriceWriteStatus::ended:
        result.storeResult = outcome.result;
        result.messages.push_back(
            said(writeOutcomeWords(outcome.outcome, StorePlatform::google, std::nullopt, WriteAction::rollback)));
        break;
    }
    // Reached only after an ended write; if the audit entry could not be stored, a warning is
    // added after the outcome message.
    if (!outcome.recorded) {
        result.messages.push_back(said(kAuditNotSaved, WriteOutcomeTone::warning));
    }
    co_return result;
}

// The store-price handle is watched from construction, so opening the sheet starts the product's
// price read or shares one already running.
AuditRollbackModel::AuditRollbackModel(AppScope& scope, PricingEntity product, AuditRollbackSelection selection,
                                       Tell tell, QObject* parent)
    : Observable(parent)
    , scope_(scope)
    , product_(std::move(product))
    , selection_(std::move(selection))
    , tell_(std::move(tell))
    , prices_(scope.productStorePricesProvider().watch(product_))
{
    // A missing or broken territory table only costs names: the question then names codes.
    try {
        territoryNames_ = auditTerritoryNames(scope.assets().loadString(kTerritoriesAsset));
    } catch (const std::exception&) { }
    // Both the price read and any progress change emit changed(), since gate(), canRollback() and
    // confirmation() depend on them.
    watch(*prices_, this, [this] { emit changed(); });
    connect(&scope.progressServiceProvider(), &ProgressService::changed, this, [this] { emit changed(); });
}

AuditRollbackModel::~AuditRollbackModel() = default;

void AuditRollbackModel::toggle(const AuditLogChange& change)
{
    selection_.toggle(change);
    emit changed();
}

void AuditRollbackModel::toggleAll()
{
    selection_.toggleAll();
    emit changed();
}

const std::vector<StorePrice>* AuditRollbackModel::storePrices() const
{
    // Null while the read loads and after it failed; callers treat either as missing store prices.
    return prices_->value().dataOrNull();
}

bool AuditRollbackModel::storePricesLoading() const
{
    return prices_->value().isLoading();
}

bool AuditRollbackModel::operationRunning() const
{
    // Looks up an active operation under the product's price-update id, so any write of the
    // product counts, a rollback included.
    return scope_.progressServiceProvider().getActiveOperationFamily(priceUpdateOperationId(product_)).has_value();
}

PriceRollbackGate AuditRollbackModel::gate() const
{
    // A rollback started by this model counts as running even when the progress service shows no
    // active operation.
    return selection_.gate(storePrices() != nullptr, rollingBack_ || operationRunning());
}

bool AuditRollbackModel::canRollback() const
{
    const PriceRollbackGate now = gate();
    // storePricesMissing still enables the button, so that rollback() can say why nothing starts;
    // a closed sheet never rolls back.
    return !closed_ && (now == PriceRollbackGate::ready || now == PriceRollbackGate::storePricesMissing);
}

std::optional<PriceRollbackConfirmation> AuditRollbackModel::confirmation() const
{
    const std::vector<StorePrice>* prices = storePrices();
    if (prices == nullptr) {
        return std::nullopt;
    }
    // The same rows the write would build from these prices, so the question names exactly the
    // regions that would be sent.
    const std::vector<TerritoryPricing> rows = buildGoogleRollbackRows(selection_.selectedChanges(), *prices);
    if (rows.empty()) {
        return std::nullopt;
    }
    const std::string locale = formatLocale();
    // The first names in the reader's alphabetical order, as the rest of the program lists them.
    std::vector<std::string> names;
    for (const TerritoryPricing& row : rows) {
        names.push_back(territoryLabel(row.iso3Code, territoryNames_, locale).name);
    }
    names = inNameOrder(std::move(names), locale);
    // At most five names are listed. For example, with 8 rows the first five sorted names are
    // shown, and the message adds a count of 3; formatListStart leaves the list open for that
    // count.
    std::vector<std::string> shown(names.begin(),
                                   names.begin() + static_cast<std::ptrdiff_t>(std::min(names.size(), kNamesShown)));
    std::string listed = formatList(shown, locale);
    if (rows.size() > kNamesShown) {
        listed = scope_.messageTranslatorProvider()(
            kNamesAndMore,
            {{"names", formatListStart(shown, locale)}, {"count", std::to_string(rows.size() - kNamesShown)}});
    }
    return PriceRollbackConfirmation{.title = UserText{kConfirmTitle, {{"count", std::to_string(rows.size())}}},
                                     .message = UserText{kConfirmBody, {{"regions", listed}}}};
}

std::optional<WriteLineOutcome> AuditRollbackModel::outcome(const AuditLogChange& change) const
{
    // Keyed by the upper-cased, trimmed code, so a history line with " fra " finds the store's
    // "FRA" row.
    const auto found = outcomes_.find(upperTrimmed(change.countryCode));
    if (found == outcomes_.end()) {
        return std::nullopt;
    }
    return found->second;
}

QCoro::Task<bool> AuditRollbackModel::rollback()
{
    // canRollback() already covers a closed sheet, a running write and the gate; the null check
    // below handles the enabled storePricesMissing case.
    if (!canRollback()) {
        co_return false;
    }
    // Held apart from the model: the write's messages are told after the sheet has gone too.
    const Tell tell = tell_;
    const std::vector<StorePrice>* prices = storePrices();
    if (prices == nullptr) {
        // The gate's message for missing prices is told as info, when there is one; nothing is
        // written.
        if (const std::optional<UserText> message = priceRollbackGateMessage(PriceRollbackGate::storePricesMissing)) {
            tell(AuditRollbackMessage{.message = *message, .details = {}, .tone = WriteOutcomeTone::info});
        }
        co_return false;
    }
    // Taken before the await. tell() may run after the model is gone, but the model's fields are
    // touched only while this token is alive.
    const Liveness::Token alive = liveness_.token();
    rollingBack_ = true;
    // Emitting here disables the button at once, because gate() now sees a write running.
    emit changed();
    AuditRollbackResult result;
    try {
        QCoro::Task<AuditRollbackResult> task
            = rollbackGooglePrices(&scope_, product_, selection_.selectedChanges(), *prices);
        result = co_await std::move(task);
    } catch (const OwnerDestroyedError&) {
        // A writer destroyed during the write ends the rollback with false, and nothing is told.
        co_return false;
    }
    // Messages go out before the liveness check, so a sheet that went during the write still gets
    // its outcome told.
    for (const AuditRollbackMessage& message : result.messages) {
        tell(message);
    }
    if (!alive.alive()) {
        co_return false;
    }
    rollingBack_ = false;
    // There is nothing more to show when every region was taken, or when no per-region store
    // answer came back (nothing sent or busy).
    if (result.written || !result.storeResult || result.storeResult->rowResults.empty()) {
        emit changed();
        co_return true;
    }
    // Some regions were not taken: each sent region says how it went.
    outcomes_.clear();
    for (const StorePriceUpdateRowResult& row : result.storeResult->rowResults) {
        outcomes_[upperTrimmed(row.iso3Code)] = row.outcome;
    }
    emit changed();
    co_return false;
}

void AuditRollbackModel::close()
{
    // A second close emits nothing.
    if (closed_) {
        return;
    }
    closed_ = true;
    emit changed();
}

}  // namespace ferrolin
