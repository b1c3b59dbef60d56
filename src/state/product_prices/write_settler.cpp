#include "state/product_prices/write_settler.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "data/local_db/local_database_api.h"
#include "foundation/clock.h"
#include "foundation/log.h"
#include "foundation/text.h"
#include "logic/change_history/audit_entry_view_model.h"
#include "logic/product_write_operation.h"
#include "models/iso_mappings.h"
#include "models/store_price.h"
#include "services/apple/apple_upcoming_price_change.h"
#include "services/progress_service.h"
#include "state/app_scope.h"
#include "state/audit_log_controller.h"
#include "state/product_prices/product_price_writer.h"

namespace ferrolin {

namespace {

// As many entries as one page of the change history shows: a product's recent writes are among
// them, and reading them at every read of a product stays cheap.
constexpr int kSettledHistory = AuditLogController::kPageSize;
constexpr std::string_view kLog = "WriteSettler";

std::vector<StoreHeldPrice> heldNow(const PricingEntity& entity, const std::vector<StorePrice>& prices)
{
    std::vector<StoreHeldPrice> held;
    for (const StorePrice& price : prices) {
        const std::string code = toUpperAscii(price.territoryCode);
        // Google Play names a region by its alpha-2 code, App Store Connect a territory by alpha-3.
        const std::optional<std::string> territory
            = entity.platform == StorePlatform::google ? iso3ForIso2(code) : std::optional(code);
        if (territory) {
            held.push_back(StoreHeldPrice{.territory = *territory, .planType = {}, .price = price.amount, .from = {}});
        }
    }
    return held;
}

std::vector<StoreHeldPrice> heldLater(const std::vector<AppleUpcomingPriceChange>& changes)
{
    std::vector<StoreHeldPrice> held;
    for (const AppleUpcomingPriceChange& change : changes) {
        // The territories that follow an in-app purchase's base territory change at prices it
        // does not name: only the base territory's own price is known.
        held.push_back(StoreHeldPrice{.territory = toUpperAscii(change.territoryCode),
                                      .planType = change.planType,
                                      .price = change.newPrice,
                                      .from = change.effectiveDate});
    }
    return held;
}

}  // namespace

WriteSettler::WriteSettler(AppScope& scope, QObject* parent)
    : QObject(parent)
    , scope_(scope)
    , translator_(scope.messageTranslatorProvider())
{ }

bool WriteSettler::writing(const PricingEntity& entity) const
{
    return scope_.progressServiceProvider().getActiveOperationFamily(priceUpdateOperationId(entity)).has_value();
}

StoreReadMark WriteSettler::storeReadStarting(const PricingEntity& entity)
{
    return StoreReadMark{.writes = writeMarks_[priceUpdateOperationId(entity)], .observer = liveness_.token()};
}

void WriteSettler::storePricesRead(const PricingEntity& entity, const std::vector<StorePrice>& prices,
                                   std::uint64_t writes)
{
    heldPricesRead(entity, heldNow(entity, prices), false, writes);
}

void WriteSettler::scheduledPricesRead(const PricingEntity& entity,
                                       const std::vector<AppleUpcomingPriceChange>& changes, std::uint64_t writes)
{
    heldPricesRead(entity, heldLater(changes), true, writes);
}

void WriteSettler::heldPricesRead(const PricingEntity& entity, std::vector<StoreHeldPrice> held, bool scheduled,
                                  std::uint64_t writes)
{
    const std::string product = priceUpdateOperationId(entity);
    // A read that a write of the product overlapped may show the store before that write.
    if (writing(entity) || writes != writeMarks_[product]) {
        return;
    }
    if (entity.platform == StorePlatform::google) {
        settleFromRead(entity, held);
        return;
    }
    // An App Store price may be scheduled: the prices in effect now alone do not tell.
    PendingRead& pending = pendingReads_[product];
    if (pending.writes != writes) {
        pending = PendingRead{.writes = writes};
    }
    (scheduled ? pending.scheduled : pending.current) = std::move(held);
    if (!pending.current || !pending.scheduled) {
        return;
    }
    std::vector<StoreHeldPrice> both = std::move(*pending.current);
    both.insert(both.end(), pending.scheduled->begin(), pending.scheduled->end());
    pendingReads_.erase(product);
    settleFromRead(entity, both);
}

void WriteSettler::settleFromRead(const PricingEntity& entity, const std::vector<StoreHeldPrice>& held)
{
    LocalDatabaseApi& database = scope_.databaseProvider();
    std::vector<AuditLogEntry> history;
    try {
        // Every open entry, however old, with the writes that came after it.
        history = database.loadOpenAuditLogs();
        const std::vector<AuditLogEntry> settled
            = settleOpenLines(history, entity.platform, entity.id, held, scope_.pricingNowProvider().now());
        for (const AuditLogEntry& entry : settled) {
            database.saveAuditLog(entry);
            std::ranges::replace_if(
                history, [&entry](const AuditLogEntry& stored) { return stored.id == entry.id; }, entry);
        }
        if (!settled.empty()) {
            // The loaded pages show the lines as the store now tells them.
            spawn(this, scope_.auditLogProvider().load(), "WriteSettler.settle");
        }
        retellCards(entity, settled);
    } catch (const std::exception& error) {
        // The lines stay as they were; the next read tries again.
        logWarning(kLog, std::string("Could not settle the recent writes of ") + entity.id + ": " + error.what());
        return;
    }
    clearSettledCards(entity, history);
}

void WriteSettler::retellCards(const PricingEntity& entity, const std::vector<AuditLogEntry>& settled)
{
    const std::string product = priceUpdateOperationId(entity);
    ProgressService& progress = scope_.progressServiceProvider();
    for (const auto& [operationId, card] : finishedCards_) {
        const auto entry = std::ranges::find(settled, card.entryId, &AuditLogEntry::id);
        if (card.product != product || entry == settled.end()) {
            continue;
        }
        // The card tells what the entry now says, in the same words as its line, its sheet and
        // the dashboard; one the read settled whole goes just after.
        const WriteOutcome outcome = writeOutcome(*entry);
        const WriteOutcomeWords words
            = writeOutcomeWords(outcome, entry->platform, std::nullopt, writeActionOf(*entry));
        progress.completeOperation(operationId, progressOutcomeOf(outcome, words), writeOutcomeText(words, translator_),
                                   writeOutcomeTextParts(words), std::nullopt);
    }
}

void WriteSettler::raiseWriteMark(const PricingEntity& entity)
{
    const std::string product = priceUpdateOperationId(entity);
    ++writeMarks_[product];
    pendingReads_.erase(product);
}

void WriteSettler::writeDropped(const PricingEntity& entity)
{
    raiseWriteMark(entity);
}

void WriteSettler::writeStarted(const PricingEntity& entity, const std::string& operationId)
{
    raiseWriteMark(entity);
    // The operation starts again under its id: its earlier card is gone.
    finishedCards_.erase(operationId);
}

void WriteSettler::writeEnded(const PricingEntity& entity, const std::string& operationId, ProgressOutcome outcome,
                              const std::optional<std::string>& entryId)
{
    raiseWriteMark(entity);
    const std::string product = priceUpdateOperationId(entity);
    const bool earlierCards = std::ranges::any_of(
        finishedCards_, [&](const auto& card) { return card.second.product == product && card.first != operationId; });
    if (outcome != ProgressOutcome::succeeded && entryId) {
        finishedCards_.insert_or_assign(operationId, FinishedCard{.product = product, .entryId = *entryId});
    }
    if (!earlierCards) {
        return;
    }
    // This write may have taken what an earlier one of the product did not.
    std::vector<AuditLogEntry> history;
    try {
        history = scope_.databaseProvider().loadAuditLogs(kSettledHistory);
    } catch (const std::exception& error) {
        logWarning(kLog, std::string("Could not read the change history: ") + error.what());
        return;
    }
    clearSettledCards(entity, history);
}

void WriteSettler::clearSettledCards(const PricingEntity& entity, const std::vector<AuditLogEntry>& history)
{
    const std::string product = priceUpdateOperationId(entity);
    ProgressService& progress = scope_.progressServiceProvider();
    const std::vector<ProgressState> listed = progress.operations();
    for (auto card = finishedCards_.begin(); card != finishedCards_.end();) {
        if (card->second.product != product) {
            ++card;
            continue;
        }
        const std::string& operationId = card->first;
        const bool shown = std::ranges::any_of(listed, [&operationId](const ProgressState& state) {
            return state.id == operationId && state.isCompleted;
        });
        if (!shown) {
            card = finishedCards_.erase(card);
            continue;
        }
        // An entry the history read does not hold may still be open: its card waits for a read
        // that does.
        const auto entry = std::ranges::find(history, card->second.entryId, &AuditLogEntry::id);
        if (entry == history.end() || !entryIsSettled(*entry, history)) {
            ++card;
            continue;
        }
        progress.removeOperation(operationId);
        card = finishedCards_.erase(card);
    }
}

}  // namespace ferrolin
