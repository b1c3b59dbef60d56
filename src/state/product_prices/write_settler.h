#pragma once

#include <QObject>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "logic/change_history/write_settlement.h"
#include "logic/message_translator.h"
#include "models/audit_log_entry.h"
#include "services/progress_state.h"
#include "services/support/task_helpers.h"
#include "state/product_prices/store_price_read_observer.h"

namespace ferrolin {

class AppScope;
struct PricingEntity;

// What a read of a product's store prices settles of its earlier writes, and the finished cards
// that go with them. It hears of every read (the product's live store data) and, from the writer,
// of every write's start and end: a read that began after the product's last write ended, while
// none runs, settles the open lines of every entry still open by what the store holds and records
// the settlement; an App Store product's once both its current and its scheduled prices are read.
// The finished card of a write the store did not take whole tells what its entry now says after
// each settlement, and goes once nothing of its entry is open: a read settled it, or a later write
// took what it did not.
class WriteSettler
    : public QObject
    , public StorePriceReadObserver {
public:
    // The scope is not owned and must outlive the settler.
    explicit WriteSettler(AppScope& scope, QObject* parent = nullptr);

    [[nodiscard]] StoreReadMark storeReadStarting(const PricingEntity& entity) override;
    void storePricesRead(const PricingEntity& entity, const std::vector<StorePrice>& prices,
                         std::uint64_t writes) override;
    void scheduledPricesRead(const PricingEntity& entity, const std::vector<AppleUpcomingPriceChange>& changes,
                             std::uint64_t writes) override;

    // A write of the product starts, under `operationId`: reads that began before may not show
    // what it did, and the operation's earlier card is gone.
    void writeStarted(const PricingEntity& entity, const std::string& operationId);
    // A write of the product stopped before its end: reads that began before may not show what it
    // did.
    void writeDropped(const PricingEntity& entity);
    // A write of the product ended. The card of one that ended not taken whole, telling of
    // `entryId`, stays until nothing of that entry is open.
    void writeEnded(const PricingEntity& entity, const std::string& operationId, ProgressOutcome outcome,
                    const std::optional<std::string>& entryId);

private:
    [[nodiscard]] bool writing(const PricingEntity& entity) const;
    void raiseWriteMark(const PricingEntity& entity);
    // A read of the product's prices, by part, counts once it began after the last write's end.
    void heldPricesRead(const PricingEntity& entity, std::vector<StoreHeldPrice> held, bool scheduled,
                        std::uint64_t writes);
    void settleFromRead(const PricingEntity& entity, const std::vector<StoreHeldPrice>& held);
    // Removes the product's finished cards whose entries in `history` nothing is open of any more.
    void clearSettledCards(const PricingEntity& entity, const std::vector<AuditLogEntry>& history);
    // Tells the finished cards of the product's entries a read settled what they now say.
    void retellCards(const PricingEntity& entity, const std::vector<AuditLogEntry>& settled);

    AppScope& scope_;
    MessageTranslator translator_;
    // By product (its operation id family): raised at each write's start and end.
    std::map<std::string, std::uint64_t> writeMarks_;
    // An App Store product's read so far: its current and its scheduled prices arrive apart.
    struct PendingRead {
        std::uint64_t writes = 0;
        std::optional<std::vector<StoreHeldPrice>> current{};
        std::optional<std::vector<StoreHeldPrice>> scheduled{};
    };
    std::map<std::string, PendingRead> pendingReads_;
    // By operation id: the entry the finished card of a write not taken whole tells of.
    struct FinishedCard {
        std::string product{};
        std::string entryId{};
    };
    std::map<std::string, FinishedCard> finishedCards_;
    Liveness liveness_{"WriteSettler"};  // last, so that it dies first
};

}  // namespace ferrolin
