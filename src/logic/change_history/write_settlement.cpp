#include "logic/change_history/write_settlement.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "foundation/text.h"
#include "logic/change_history/write_outcome.h"

namespace ferrolin {

namespace {

constexpr const char* kUpfront = "UPFRONT";
constexpr double kPriceTolerance = 1e-6;

// A price that names no plan is the one the territory is sold at up front.
std::string planOf(const std::optional<std::string>& planType)
{
    return planType ? toUpperAscii(*planType) : std::string(kUpfront);
}

using TerritoryPlan = std::pair<std::string, std::string>;

TerritoryPlan keyOf(const AuditLogChange& line)
{
    return {toUpperAscii(line.countryCode), planOf(line.planType)};
}

// The last price the read shows of each territory and plan: the latest scheduled one, else the one
// in effect now.
std::map<TerritoryPlan, double> lastHeldPrices(const std::vector<StoreHeldPrice>& held)
{
    std::map<TerritoryPlan, const StoreHeldPrice*> last;
    for (const StoreHeldPrice& price : held) {
        const TerritoryPlan key{toUpperAscii(price.territory), planOf(price.planType)};
        const auto [found, added] = last.try_emplace(key, &price);
        if (!added && found->second->from < price.from) {
            found->second = &price;
        }
    }
    std::map<TerritoryPlan, double> prices;
    for (const auto& [key, price] : last) {
        prices.emplace(key, price->price);
    }
    return prices;
}

// A line that may have changed the store's price: a newer read cannot tell an older line's
// outcome from it.
bool mayHaveChangedTheStore(const WriteLineOutcome& outcome)
{
    return outcome.isWritten() || outcome.state == WriteLineState::unknown;
}

bool settleLine(AuditLogChange& line, const std::map<TerritoryPlan, double>& prices, const DateTime& readAt)
{
    const auto shown = prices.find(keyOf(line));
    if (shown == prices.end()) {
        return false;
    }
    if (std::abs(shown->second - line.newPrice) <= kPriceTolerance) {
        line.outcome = WriteLineOutcome{.state = WriteLineState::written, .reasonCode = std::nullopt, .note = {}};
    } else if (line.outcome.state == WriteLineState::unknown) {
        // The store holds another price: it does not hold this one, whatever became of the
        // request; the line keeps how its answer was lost, and is never told as refused.
        line.outcome.state = WriteLineState::notHeld;
        line.outcome.note = std::nullopt;
    } else {
        // The store said it took the price: another one there now may be a change made since.
        return false;
    }
    line.settledAt = readAt;
    return true;
}

// The entry's open lines of the product settled where the read tells; whether any was.
bool settleEntry(AuditLogEntry& entry, const std::string& entityId, const std::map<TerritoryPlan, double>& prices,
                 const std::set<TerritoryPlan>& sentLater, const DateTime& readAt)
{
    bool settled = false;
    for (AuditLogChange& line : entry.changes) {
        if (line.entityId != entityId || !line.outcome.isOpen() || sentLater.contains(keyOf(line))) {
            continue;
        }
        settled = settleLine(line, prices, readAt) || settled;
    }
    if (!settled) {
        return false;
    }
    const bool stillUnknown = std::ranges::any_of(
        entry.changes, [](const AuditLogChange& line) { return line.outcome.state == WriteLineState::unknown; });
    if (!stillUnknown) {
        entry.status = AuditEntryStatus::done;
        entry.success = std::ranges::all_of(entry.changes, [](const AuditLogChange& line) {
            return line.outcome.isWritten() || line.outcome.state == WriteLineState::leftOut;
        });
    }
    return true;
}

// A write of the product's prices; an offer write's lines are offer prices, which a read of the
// prices does not show.
bool ofProduct(const AuditLogEntry& entry, StorePlatform platform, const std::string& entityId)
{
    return entry.platform == platform && !entry.introductoryOffers
        && std::ranges::any_of(entry.changes,
                               [&entityId](const AuditLogChange& line) { return line.entityId == entityId; });
}

// Whether newer entries of the same product took every line the entry did not.
bool takenLater(const AuditLogEntry& entry, const std::vector<AuditLogEntry>& history)
{
    std::vector<const AuditLogChange*> open;
    for (const AuditLogChange& change : entry.changes) {
        if (!change.outcome.isWritten() && change.outcome.state != WriteLineState::leftOut) {
            open.push_back(&change);
        }
    }
    if (open.empty()) {
        // An entry without lines names nothing a later write could take.
        return false;
    }
    for (const AuditLogEntry& later : history) {
        if (open.empty()) {
            break;
        }
        if (later.platform != entry.platform || later.status != AuditEntryStatus::done
            || !entry.timestamp.isBefore(later.timestamp)) {
            continue;
        }
        for (const AuditLogChange& change : later.changes) {
            if (!change.outcome.isWritten()) {
                continue;
            }
            std::erase_if(open, [&change](const AuditLogChange* line) {
                return line->entityId == change.entityId && line->countryCode == change.countryCode
                    && (!line->planType || !change.planType || line->planType == change.planType);
            });
        }
    }
    return open.empty();
}

}  // namespace

std::vector<AuditLogEntry> settleOpenLines(const std::vector<AuditLogEntry>& newestFirst, StorePlatform platform,
                                           const std::string& entityId, const std::vector<StoreHeldPrice>& held,
                                           const DateTime& readAt)
{
    const std::map<TerritoryPlan, double> prices = lastHeldPrices(held);
    std::vector<AuditLogEntry> settled;
    // Territories and plans a newer entry of the product sent, and may have changed.
    std::set<TerritoryPlan> sentLater;
    for (const AuditLogEntry& entry : newestFirst) {
        if (!ofProduct(entry, platform, entityId)) {
            continue;
        }
        if (entry.status != AuditEntryStatus::inProgress) {
            AuditLogEntry settling = entry;
            if (settleEntry(settling, entityId, prices, sentLater, readAt)) {
                settled.push_back(std::move(settling));
            }
        }
        for (const AuditLogChange& line : entry.changes) {
            // A running write may change any line it sends.
            if (line.entityId == entityId
                && (entry.status == AuditEntryStatus::inProgress || mayHaveChangedTheStore(line.outcome))) {
                sentLater.insert(keyOf(line));
            }
        }
    }
    return settled;
}

bool entryIsSettled(const AuditLogEntry& entry, const std::vector<AuditLogEntry>& history)
{
    const WriteOutcome outcome = writeOutcome(entry);
    switch (outcome.kind) {
    case WriteOutcomeKind::inProgress:
        return false;
    case WriteOutcomeKind::allWritten:
    case WriteOutcomeKind::writtenNotConfirmed:
        return true;
    case WriteOutcomeKind::partlyWritten:
    case WriteOutcomeKind::refused:
    case WriteOutcomeKind::notAttempted:
    case WriteOutcomeKind::unknown:
        break;
    }
    return takenLater(entry, history);
}

}  // namespace ferrolin
