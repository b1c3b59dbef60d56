/*
 * Replaces the manual price schedule of an in-app purchase or non-renewing subscription in App
 * Store Connect with one that carries the new prices of the given territory rows. A write first
 * resolves the purchase, its schedule id and its base territory, and checks that the territories
 * following the base price are still as reviewed. It then reads the existing manual prices and the
 * price points of each territory that gets a new price. Rows are matched to listed price points,
 * merged into the kept schedule and posted as one whole-schedule request, whose answer or a
 * read-back of the stored prices settles each row's outcome. A failure before the POST ends in an
 * ApplePriceUpdateException that leaves all rows not attempted, and the awaits are followed by a
 * liveness check on the writer.
 */
#include "services/apple/apple_in_app_purchase_price_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>

#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/log.h"
#include "foundation/text.h"
#include "foundation/text_form.h"
#include "logic/apple_entity_reference.h"
#include "logic/apple_price_point_ids.h"
#include "logic/base_price_followers.h"
#include "logic/us_pacific_calendar.h"
#include "models/held_price_row.h"
#include "models/iso_mappings.h"
#include "models/pricing_models.h"
#include "services/apple/apple_failure_cause.h"
#include "services/apple/apple_log.h"
#include "services/apple/apple_price_update_exception.h"
#include "services/apple/apple_transport.h"
#include "services/apple/json_api_members.h"
#include "services/http/url_path.h"
#include "services/sending_end.h"
#include "services/support/incomplete_read_error.h"

namespace ferrolin {
namespace {

// Log lines go under the same component as the other Apple services.
constexpr std::string_view kLogComponent = kAppleLogComponent;
// Largest gap, in the store's currency units, between the wanted customer price and a listed point
// that still counts as a match; a wanted 0.99 against a listed 1.05 differs by 0.06 and is
// rejected.
constexpr double kClosestPriceTolerance = 0.01;

// Price points are read one territory at a time, filtered by the store, with the writer's page
// size.
QueryParameters pricePointQuery(const std::string& territory)
{
    return {{"filter[territory]", territory},
            {"limit", std::to_string(AppleInAppPurchasePriceWriter::kPricePointPageLimit)}};
}

// Includes the price point and territory of every manual price so fetchManualPrices can read both
// from the relationships; 200 per page.
QueryParameters manualPriceQuery()
{
    return {{"include", "inAppPurchasePricePoint,territory"}, {"limit", "200"}};
}

// A list the store would not give whole (its pages led elsewhere, in a circle or past the cap):
// a partial ladder would pick wrong points, so nothing is written from it. A page that failed
// is a read failure like any other.
void throwIfCutShort(const std::exception_ptr& error, const std::string& what)
{
    // Rethrowing is how the error's type is inspected: only an IncompleteReadError whose stop is
    // not pageFailed escapes, as an Exception, and anything else returns normally so the caller
    // logs the failure and records its cause.
    try {
        std::rethrow_exception(error);
    } catch (const IncompleteReadError& e) {
        if (e.stop() != IncompleteReadError::Stop::pageFailed) {
            throw Exception(what + ": " + e.message() + " Not written from a partial list.");
        }
    } catch (...) { }
}

// Prices in log lines: the shortest decimal text, "unknown" for a missing price.
std::string priceText(double price)
{
    // NaN marks a price the store did not send, as fetchPricePoints stores it.
    return std::isnan(price) ? "unknown" : textFormValue(price);
}

std::string territoryOf(const std::string& iso3Key)
{
    // The alpha-2 code where the table knows it; otherwise the key itself, so an unmapped
    // territory is still looked up and sent under some name.
    return iso2ForIso3(iso3Key).value_or(iso3Key);
}

// Microseconds since the epoch in lower-case hexadecimal: one stamp per write keeps the local
// ids of its requests apart from those of other writes.
std::string hexStamp(const DateTime& now)
{
    // 32 characters hold more than the 16 hex digits a 64-bit value can need; a count of 255 would
    // give "ff".
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, now.microsecondsSinceEpoch(), 16).ptr;
    return std::string(buffer, end);
}

TerritoryWriteOutcome outcomeOf(const TerritoryPricing& row, WriteLineState state,
                                std::optional<std::string> reason = std::nullopt)
{
    // Codes are upper-cased so outcomes match the keys built elsewhere with toUpperAscii.
    return TerritoryWriteOutcome{.iso3Code = toUpperAscii(row.iso3Code), .state = state, .reason = std::move(reason)};
}

std::vector<TerritoryWriteOutcome> nothingAttempted(const std::vector<TerritoryPricing>& rows,
                                                    const std::string& reason, const std::optional<FailureCause>& cause)
{
    // One outcome per row, in row order, all not attempted with the same reason and cause.
    std::vector<TerritoryWriteOutcome> outcomes;
    for (const TerritoryPricing& row : rows) {
        outcomes.push_back(outcomeOf(row, WriteLineState::notAttempted, reason));
        outcomes.back().cause = cause;
    }
    return outcomes;
}

// A write that cannot start: logged like every other outcome, but it must not pass for a
// successful write, so it ends in an error that leaves every territory unwritten. The cause is
// what the store or the network did to the read that stopped it (none where the write stopped
// by its own decision), so that a rate limit or a time-out stays one and the write is offered
// again.
[[noreturn]] void failBeforeWriting(const std::string& message, const std::vector<TerritoryPricing>& rows,
                                    const std::optional<FailureCause>& cause = std::nullopt)
{
    // Logged before throwing so the log shows the reason even where the caller only reports the
    // exception.
    logWarning(kLogComponent, message);
    throw ApplePriceUpdateException(message, nothingAttempted(rows, message, cause));
}

// The cause of a failed read where the store or the network gave one; none for a failure of
// the write's own (a cut list, an unreadable answer).
std::optional<FailureCause> readFailureCause(const std::exception_ptr& error)
{
    // FailureKind::other stands for the write's own failure; returning none keeps it from looking
    // like a store or network fault that would have the write offered again.
    const FailureCause cause = appleFailureCause(error);
    return cause.kind == FailureKind::other ? std::nullopt : std::optional<FailureCause>(cause);
}

// A read the write needs before it can write failed: the write stops there, naming the failure.
[[noreturn]] void failOnRead(const std::string& what, const std::exception_ptr& error,
                             const std::vector<TerritoryPricing>& rows)
{
    // The writer's destruction during the wait passes through unchanged instead of being reported
    // as a failed read.
    rethrowIfOwnerDestroyed(error);
    failBeforeWriting(what + ": " + errorText(error), rows, readFailureCause(error));
}

// Every territory that was not written counts as failed.
std::string summaryMessage(const std::vector<TerritoryWriteOutcome>& outcomes)
{
    // Collects the codes of rows whose outcome is not written; the written count is the rest, so 5
    // outcomes with 2 such rows report 3 written.
    std::vector<std::string> failed;
    for (const TerritoryWriteOutcome& outcome : outcomes) {
        if (!outcome.isWritten()) {
            failed.push_back(outcome.iso3Code);
        }
    }
    return priceUpdateFailureMessage(outcomes.size() - failed.size(), failed);
}

// The catalogue key and alias of a decoded price point: alpha-3 plus alpha-2 where the table
// knows the pair; a territory of another length is taken from the point's territory relation.
std::pair<std::string, std::optional<std::string>> catalogKeys(const std::string& territory, const Json& item)
{
    // An alpha-3 territory is the key as it stands, with the table's alpha-2 as alias where known.
    if (territory.size() == 3) {
        return {territory, iso2ForIso3(territory)};
    }
    // An alpha-2 territory becomes a key through iso3OrSame and keeps itself as alias, so rows
    // looked up by either code find the same list.
    if (territory.size() == 2) {
        return {iso3OrSame(territory), territory};
    }
    // Any other length falls back to the point's territory relation, upper-cased; an empty result
    // makes the caller skip the item.
    return {toUpperAscii(relatedId(memberObject(memberObject(item, "relationships"), "territory"))), std::nullopt};
}

// The entry of the new price: the closest price within 0.01, and among equally close ones the
// row's own point or tier. The price decides, because a tier names different prices in different
// ladders. A point the store did not list is never made up: App Store Connect refuses the whole
// schedule for it.
std::optional<IapPricePointEntry> choosePricePoint(const std::vector<IapPricePointEntry>& entries,
                                                   const std::string& key, const ApplePricePoint& newPoint,
                                                   const std::optional<std::string>& tier, const std::string& label)
{
    // An entry is the row's own when its id is the row's point id, or when both carry the same
    // non-empty tier.
    const auto isRowsOwn = [&](const IapPricePointEntry& entry) {
        return entry.id == newPoint.id || (tier && !entry.tier.empty() && entry.tier == *tier);
    };
    const IapPricePointEntry* closest = nullptr;
    double closestDifference = std::numeric_limits<double>::infinity();
    for (const IapPricePointEntry& entry : entries) {
        // A NaN price gives a NaN difference here, but the entry is skipped on the next line
        // before any comparison.
        const double difference = std::abs(entry.customerPrice - newPoint.customerPrice);
        if (std::isnan(entry.customerPrice)) {
            continue;
        }
        // The 1e-9 margin absorbs floating error so equal prices tie. Wanted 0.99, entries A at
        // 0.99 then the row's own B at 0.99: A is taken as closer than infinity, then B ties and
        // is the row's own while A is not, so B wins.
        const bool closer = difference < closestDifference - 1e-9;
        const bool tieWon = std::abs(difference - closestDifference) <= 1e-9 && isRowsOwn(entry)
            && (closest == nullptr || !isRowsOwn(*closest));
        if (closer || tieWon) {
            closest = &entry;
            closestDifference = difference;
        }
    }
    // Only the closest entry is tested against the tolerance; when it is too far no point is
    // chosen and the row stays unwritten.
    if (closest != nullptr && closestDifference <= kClosestPriceTolerance) {
        logInfo(kLogComponent,
                label + ": using closest price point for " + key + " (target=" + priceText(newPoint.customerPrice)
                    + ", match=" + priceText(closest->customerPrice) + ")");
        return *closest;
    }
    return std::nullopt;
}

}  // namespace

const std::vector<IapPricePointEntry>& IapPricePointCatalog::entriesFor(const std::string& key) const
{
    // A static empty list lets a missing key return a reference just like a found one.
    static const std::vector<IapPricePointEntry> kNone;
    const auto found = byTerritory.find(key);
    // Lists are shared so that an alpha-3 key and its alpha-2 alias see the same entries.
    return found == byTerritory.end() ? kNone : *found->second;
}

// The drafts to send plus one outcome per input row; each draft's rowIndex points into outcomes,
// which is how the single POST's answer reaches the right rows.
struct AppleInAppPurchasePriceWriter::PricedRows {
    std::vector<IapManualPriceDraft> drafts;  // row order
    // One per row; the rows with a draft are settled by the requests.
    std::vector<TerritoryWriteOutcome> outcomes;
};

// The resolver and the schedule reader use the writer's transport; the schedule reader also gets
// the clock.
AppleInAppPurchasePriceWriter::AppleInAppPurchasePriceWriter(AppleTransport& transport, const Clock& clock)
    : transport_(transport)
    , clock_(clock)
    , resolver_(transport)
    , schedules_(transport, clock)
{ }

QCoro::Task<std::vector<TerritoryWriteOutcome>>
AppleInAppPurchasePriceWriter::applyInAppPurchasePriceChanges(PricingEntity entity, std::string token,
                                                              std::vector<TerritoryPricing> rows, DateTime startDate)
{
    // The same flow as for non-renewing subscriptions, without the type check; the label prefixes
    // every log line and message.
    co_return co_await applyManualPriceChanges(std::move(entity), std::move(token), "In-app purchase", false,
                                               std::move(rows), startDate);
}

QCoro::Task<std::vector<TerritoryWriteOutcome>>
AppleInAppPurchasePriceWriter::applyNonRenewingPriceChanges(PricingEntity entity, std::string token,
                                                            std::vector<TerritoryPricing> rows, DateTime startDate)
{
    // With checkNonRenewingType a resolved purchase of another type only logs a warning; the write
    // still goes on.
    co_return co_await applyManualPriceChanges(std::move(entity), std::move(token), "Non-renewing", true,
                                               std::move(rows), startDate);
}

QCoro::Task<std::vector<TerritoryWriteOutcome>>
AppleInAppPurchasePriceWriter::applyManualPriceChanges(PricingEntity entity, std::string token, std::string label,
                                                       bool checkNonRenewingType, std::vector<TerritoryPricing> rows,
                                                       DateTime startDate)
{
    // Taken before the first await so each later check can tell whether the writer was destroyed
    // in the meantime.
    const Liveness::Token alive = liveness_.token();
    const EntityReference reference = parseEntityReference(entity);
    // A product id is the purchase's stable name; the resource id is used only without one.
    const EntityReference lookup = reference.hasProductId()
        ? EntityReference{.productId = reference.productId, .resourceId = std::nullopt}
        : reference;
    // The purchase is looked up within its app's bundle id.
    const std::string bundleId = entity.appId();
    std::optional<ResolvedResource> resolved;
    std::exception_ptr failure;
    try {
        // A purchase that could not be read is not one that does not exist: its failure decides
        // whether the write is offered again.
        resolved
            = co_await resolver_.resolveInAppPurchaseResource(bundleId, token, lookup, AppleReadFailures::propagate);
    } catch (...) {
        failure = std::current_exception();
    }
    // Checked before any member is used, since the writer may have been destroyed during the
    // await.
    alive.check();
    // failure is reused by the later reads; that works because failOnRead and failBeforeWriting
    // never return, so a set failure never reaches the next try.
    if (failure) {
        failOnRead(label + ": could not resolve IAP in ASC for " + entity.id, failure, rows);
    }
    // Read without error but nothing found: the write stops with no cause, unlike a failed read.
    if (!resolved) {
        failBeforeWriting(label + ": could not resolve IAP in ASC for " + entity.id, rows);
    }

    // The id the store returned comes first; the reference's resource id, where it had one, is the
    // fallback.
    std::string purchaseId = trimmedText(resolved->data, "id");
    if (purchaseId.empty()) {
        purchaseId = reference.resourceId.value_or("");
    }
    // Without an id no schedule can be read or posted.
    if (purchaseId.empty()) {
        failBeforeWriting(label + ": missing IAP id for " + entity.id, rows);
    }

    const std::string type = memberText(memberObject(resolved->data, "attributes"), "inAppPurchaseType");
    // An empty type is not judged; both spellings of the non-renewing type pass and anything else
    // is only logged.
    if (checkNonRenewingType && !type.empty() && toUpperAscii(type) != "NON_RENEWING_SUBSCRIPTION"
        && toUpperAscii(type) != "NON_RENEWABLE_SUBSCRIPTION") {
        logWarning(kLogComponent,
                   label + ": resolved IAP type " + type + " is not NON_RENEWING_SUBSCRIPTION for " + entity.id);
    } else if (!checkNonRenewingType && !type.empty()) {
        logInfo(kLogComponent, label + ": resolved ASC type=" + type + " for " + entity.id);
    }

    std::optional<std::string> scheduleId;
    try {
        // Propagated failures let a failed read be told apart from a purchase that has no
        // schedule.
        scheduleId = co_await schedules_.fetchScheduleId(purchaseId, token, AppleReadFailures::propagate);
    } catch (...) {
        failure = std::current_exception();
    }
    alive.check();
    if (failure) {
        failOnRead(label + ": could not read the price schedule of IAP " + purchaseId, failure, rows);
    }
    // An empty id counts as no schedule.
    if (!scheduleId || scheduleId->empty()) {
        failBeforeWriting(label + ": price schedule not found for IAP " + purchaseId, rows);
    }
    std::optional<std::string> baseTerritory;
    try {
        baseTerritory = co_await fetchBaseTerritory(*scheduleId, token);
    } catch (...) {
        failure = std::current_exception();
    }
    alive.check();
    if (failure) {
        failOnRead(label + ": could not read the base territory of the price schedule of IAP " + purchaseId, failure,
                   rows);
    }
    if (!baseTerritory) {
        // The write replaces the whole schedule, so it must not guess the base territory.
        failBeforeWriting(label + ": could not read the base territory of the price schedule of IAP " + purchaseId,
                          rows);
    }
    // Upper-cased once; checkFollowersAsReviewed and postSchedule compare it against upper-cased
    // territory codes.
    const std::string base = toUpperAscii(*baseTerritory);
    // Runs before the reads below, so a changed schedule stops the write before any price point is
    // fetched.
    co_await checkFollowersAsReviewed(label, purchaseId, token, base, rows);
    alive.check();

    std::vector<IapScheduledPrice> existing;
    std::vector<std::string> territories;
    IapPricePointCatalog catalog;
    try {
        // The existing manual prices are needed because the POST replaces the whole schedule; a
        // price left out would be deleted.
        existing = co_await fetchManualPrices(*scheduleId, token);
        alive.check();
        // Only rows with a new price need price points; each territory is asked for by its
        // upper-cased row code.
        for (const TerritoryPricing& row : rows) {
            if (row.newPricePoint) {
                territories.push_back(toUpperAscii(row.iso3Code));
            }
        }
        // A territory whose read failed is recorded in the catalogue, not thrown; only a cut-short
        // list or a failed manual-price read reaches the handlers below.
        catalog = co_await fetchPricePoints(purchaseId, token, label, territories);
        alive.check();
    } catch (const OwnerDestroyedError&) {
        throw;
    } catch (const Error& error) {
        // The cause is kept only where the store or the network gave one.
        failBeforeWriting(label + ": " + error.message(), rows, readFailureCause(std::current_exception()));
    } catch (const std::exception& error) {
        failBeforeWriting(label + ": " + error.what(), rows, readFailureCause(std::current_exception()));
    }

    // Every row is priced against the same start day; a row that cannot be priced keeps its reason
    // and stays unwritten while the others go on.
    PricedRows priced = priceRows(rows, catalog, label, entity.id, calendarDateText(startDate));
    // With nothing to send no request is made; the outcomes from priceRows carry each row's
    // reason.
    if (priced.drafts.empty()) {
        const std::string message = label + ": no price point updates to apply for " + entity.id;
        logWarning(kLogComponent, message);
        throw ApplePriceUpdateException(message, priced.outcomes);
    }
    // existing and the priced rows are moved, since postSchedule takes them by value.
    co_return co_await postSchedule(label, purchaseId, *scheduleId, token, base, std::move(existing),
                                    std::move(priced));
}

QCoro::Task<> AppleInAppPurchasePriceWriter::checkFollowersAsReviewed(std::string label, std::string purchaseId,
                                                                      std::string token, std::string base,
                                                                      std::vector<TerritoryPricing> rows)
{
    // Both sides are mapped to alpha-3 first, so an alpha-2 row code matches an alpha-3 base.
    const bool sendsBase = std::ranges::any_of(rows, [&base](const TerritoryPricing& row) {
        return row.newPricePoint && iso3OrSame(toUpperAscii(trim(row.iso3Code))) == iso3OrSame(base);
    });
    // Rows that hold no territory at its price come from a caller that chose none to hold (a
    // revert restoring a schedule, a direct write of chosen territories): they carry no review of
    // the followers to compare with.
    if (!sendsBase || std::ranges::none_of(rows, holdsItsPrice)) {
        co_return;
    }
    const Liveness::Token alive = liveness_.token();
    std::vector<StorePrice> schedule;
    std::exception_ptr failure;
    try {
        // No ladders are passed, so a currency the store did not send stays unfilled; failures
        // propagate so a failed read stops the write with its cause.
        schedule = co_await schedules_.fetchScheduleStorePrices(purchaseId, token, label, nullptr,
                                                                AppleReadFailures::propagate);
    } catch (...) {
        failure = std::current_exception();
    }
    alive.check();
    if (failure) {
        failOnRead(label + ": could not read the price schedule of IAP " + purchaseId, failure, rows);
    }
    if (!followersAsReviewed(schedule, rows)) {
        // The territories held at their prices were chosen from the schedule the review read;
        // sent against another, the new base price would move territories the review showed kept,
        // or overwrite manual prices set since.
        const std::string message = label + ": the price schedule of IAP " + purchaseId
            + " changed since the review: which territories follow the base price is no longer as reviewed";
        logWarning(kLogComponent, message);
        // No cause, since the store did not fail the read; each outcome gets kScheduleChangedCode
        // so callers can tell this stop from others.
        std::vector<TerritoryWriteOutcome> outcomes = nothingAttempted(rows, message, std::nullopt);
        for (TerritoryWriteOutcome& outcome : outcomes) {
            outcome.reasonCode = std::string(kScheduleChangedCode);
        }
        throw ApplePriceUpdateException(message, std::move(outcomes));
    }
}

AppleInAppPurchasePriceWriter::PricedRows
AppleInAppPurchasePriceWriter::priceRows(const std::vector<TerritoryPricing>& rows, const IapPricePointCatalog& catalog,
                                         const std::string& label, const std::string& entityId,
                                         const std::string& startDay)
{
    // outcomes grows by exactly one per row before any continue, so outcomes[index] always belongs
    // to rows[index].
    PricedRows priced;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const TerritoryPricing& row = rows[index];
        priced.outcomes.push_back(outcomeOf(row, WriteLineState::notAttempted));
        if (!row.newPricePoint) {
            priced.outcomes.back().reason = "No new price to write.";
            continue;
        }
        // The key is the upper-cased row code; territory is its alpha-2 form where known, used as
        // fallback lookup and as the territory of the draft.
        const std::string key = toUpperAscii(row.iso3Code);
        const std::string territory = territoryOf(key);
        const std::vector<IapPricePointEntry>& byKey = catalog.entriesFor(key);
        // The alpha-2 list is tried only when the key has none.
        const std::vector<IapPricePointEntry>& entries = byKey.empty() ? catalog.entriesFor(territory) : byKey;
        if (entries.empty()) {
            logWarning(kLogComponent,
                       label + ": no price point data available for " + key + " when updating " + entityId);
            priced.outcomes.back().reason = "No price point data available for " + key + ".";
            // A read that failed is a failure of the write, with the read's cause.
            const auto unread = catalog.readFailures.find(territory);
            if (unread != catalog.readFailures.end() || catalog.readFailures.contains(key)) {
                // Nothing was sent: the store holds what it held.
                priced.outcomes.back().state = WriteLineState::notAttempted;
                priced.outcomes.back().cause
                    = unread != catalog.readFailures.end() ? unread->second : catalog.readFailures.at(key);
                priced.outcomes.back().reason = "The price points of " + key + " could not be read.";
            }
            continue;
        }
        // The tier decoded from the row's point id only breaks ties between equally close prices;
        // none when the id does not decode.
        const std::optional<std::string> tier = decodePriceTierFromId(row.newPricePoint->id);
        const std::optional<IapPricePointEntry> entry = choosePricePoint(entries, key, *row.newPricePoint, tier, label);
        // An unmatched row is left out of the schedule and its outcome stays not attempted.
        if (!entry) {
            const std::string detail = "could not resolve price point for " + key + " (desiredTier="
                + tier.value_or("unknown") + ", price=" + priceText(row.newPricePoint->customerPrice) + ")";
            logWarning(kLogComponent, label + ": " + detail);
            priced.outcomes.back().reason = "Could not resolve the price point for " + key + ".";
            continue;
        }
        // Every draft starts on the same day; rowIndex ties it back to its outcome.
        priced.drafts.push_back(IapManualPriceDraft{
            .territory = territory, .pricePointId = entry->id, .startDate = startDay, .rowIndex = index});
    }
    return priced;
}

QCoro::Task<std::vector<TerritoryWriteOutcome>>
AppleInAppPurchasePriceWriter::postSchedule(std::string label, std::string purchaseId, std::string scheduleId,
                                            std::string token, std::string baseTerritory,
                                            std::vector<IapScheduledPrice> existing, PricedRows priced)
{
    // Today is taken in the US Pacific calendar; mergeSchedule treats starts on or before it as
    // from now.
    const std::string today = usPacificToday(clock_.now());
    // The base check compares alpha-3 codes, the form mergeSchedule gives each territory.
    const std::string base3 = iso3OrSame(baseTerritory);
    std::vector<IapScheduledPrice> changes;
    for (const IapManualPriceDraft& draft : priced.drafts) {
        // Drafts hold alpha-2 codes where known; they are turned back into upper-case alpha-3 to
        // match the existing prices from fetchManualPrices.
        changes.push_back(IapScheduledPrice{.territory = toUpperAscii(iso3OrSame(draft.territory)),
                                            .pricePointId = draft.pricePointId,
                                            .startDate = draft.startDate,
                                            .endDate = std::nullopt});
    }
    // The sent schedule keeps every existing price not yet ended and, per changed territory,
    // replaces those from the new start on.
    const std::vector<IapScheduledPrice> schedule = mergeSchedule(existing, changes, today);
    // Future prices dropped by the merge are logged so a replaced scheduled price is visible.
    for (const IapScheduledPrice& replaced : scheduledPricesReplaced(existing, changes, today)) {
        logInfo(kLogComponent,
                label + ": the new price of " + toUpperAscii(replaced.territory) + " replaces the one scheduled from "
                    + replaced.startDate.value_or("") + " (" + replaced.pricePointId + ")");
    }
    // The merge leaves a from-now price with no startDate, so this asks whether the base territory
    // has such a price; it fails when the base's only prices start in the future.
    const bool baseCoveredFromNow = std::ranges::any_of(
        schedule, [&](const IapScheduledPrice& price) { return price.territory == base3 && !price.startDate; });
    if (!baseCoveredFromNow) {
        const std::string message = label + ": the base territory " + baseTerritory + " of IAP " + purchaseId
            + " has no manual price from today on; App Store Connect would refuse the schedule";
        logWarning(kLogComponent, message);
        // Only rows that were to be sent get this message; the rest keep their own reason.
        for (const IapManualPriceDraft& draft : priced.drafts) {
            priced.outcomes[draft.rowIndex].reason = message;
        }
        throw ApplePriceUpdateException(message, priced.outcomes);
    }
    logInfo(kLogComponent,
            label + ": scheduling " + std::to_string(schedule.size()) + " manual price entries for " + purchaseId + " ("
                + std::to_string(priced.drafts.size()) + " new, baseTerritory=" + baseTerritory + ")");

    const Liveness::Token alive = liveness_.token();
    std::exception_ptr error;
    try {
        // The whole schedule: it replaces what the store holds, so a second arrival changes nothing.
        co_await transport_.postJson(buildScheduleBody(purchaseId, baseTerritory, schedule, hexStamp(clock_.now())),
                                     token, kSchedulesPath, Repeatable::yes);
    } catch (...) {
        error = std::current_exception();
    }
    alive.check();
    rethrowIfOwnerDestroyed(error);
    // Where a failed request stopped: never sent, sent with its answer lost, or answered by the
    // store.
    const SendingEnd delivery = sendingEndOf(error);
    std::optional<std::string> failure;
    std::optional<FailureCause> cause;
    if (!error) {
        logInfo(kLogComponent,
                label + ": created " + std::to_string(schedule.size()) + " manual price entries for " + purchaseId);
    } else {
        // cause carries the HTTP status checked below, where 403 gets an extra hint.
        cause = appleFailureCause(error);
        failure = label + ": failed to create manual price entries for " + std::to_string(priced.drafts.size())
            + " territories: " + errorText(error);
        logWarning(kLogComponent, *failure);
        if (cause->httpStatus == 403) {
            logWarning(kLogComponent,
                       label
                           + " price schedule POST returned 403. Verify App Store Connect API key role (App "
                             "Manager/Admin) and Access to Paid Apps. Also ensure Paid Apps "
                             "agreement/banking/tax is active.");
        }
    }
    // The schedule is one request: its answer decides every territory it carried. One that went
    // out with its answer lost is settled by reading the schedule back.
    WriteLineState sent = WriteLineState::written;
    if (error) {
        // A request never sent leaves the rows not attempted; a time-out after it left gives
        // answerLost, so the rows become unknown until the read-back; any other failure counts as
        // refused.
        sent = delivery == SendingEnd::notSent
            ? WriteLineState::notAttempted
            : (delivery == SendingEnd::answerLost ? WriteLineState::unknown : WriteLineState::refused);
    }
    // One answer for all drafts: every carried row gets the same state, reason and cause.
    for (const IapManualPriceDraft& draft : priced.drafts) {
        TerritoryWriteOutcome& outcome = priced.outcomes[draft.rowIndex];
        outcome.state = sent;
        outcome.reason = failure;
        outcome.cause = cause;
    }
    // A refused or unsent POST is not read back; its state stands.
    if (!error || delivery == SendingEnd::answerLost) {
        co_await readBackSchedule(scheduleId, token, schedule, &priced);
        alive.check();
    }
    // Rows without a new price or without a matching point count as not written, so any such row
    // makes the call throw with the full outcomes.
    const bool allWritten = std::ranges::all_of(
        priced.outcomes, [](const TerritoryWriteOutcome& outcome) { return outcome.isWritten(); });
    if (!allWritten) {
        throw ApplePriceUpdateException(summaryMessage(priced.outcomes), priced.outcomes);
    }
    co_return priced.outcomes;
}

QCoro::Task<> AppleInAppPurchasePriceWriter::readBackSchedule(std::string scheduleId, std::string token,
                                                              std::vector<IapScheduledPrice> schedule,
                                                              PricedRows* priced)
{
    const Liveness::Token alive = liveness_.token();
    std::vector<IapScheduledPrice> stored;
    std::exception_ptr error;
    try {
        // The same read as before the write, so stored prices take the form of the existing prices
        // the schedule was merged from.
        stored = co_await fetchManualPrices(scheduleId, token);
    } catch (...) {
        error = std::current_exception();
    }
    alive.check();
    // A failed read is kept in error and judged per row below, except the writer's destruction,
    // which passes.
    rethrowIfOwnerDestroyed(error);
    for (const IapManualPriceDraft& draft : priced->drafts) {
        TerritoryWriteOutcome& outcome = priced->outcomes[draft.rowIndex];
        // Compared in upper-case alpha-3 form, as the sent schedule holds it.
        const std::string territory = toUpperAscii(iso3OrSame(draft.territory));
        const bool answerLost = outcome.state == WriteLineState::unknown;
        // Finds this draft's sent entry by territory and point id; the check below compares that
        // entry whole, dates included.
        const auto written = std::ranges::find_if(schedule, [&](const IapScheduledPrice& price) {
            return price.territory == territory && price.pricePointId == draft.pricePointId;
        });
        if (error) {
            if (answerLost) {
                // Neither an answer nor a read tells: the territory stays unknown.
                outcome.reason = "The answer to the schedule was lost and the price of " + territory
                    + " could not be read back: " + errorText(error);
            } else {
                // The schedule POST was taken; only the read failed: written, not confirmed.
                outcome.state = WriteLineState::writtenNotConfirmed;
                outcome.reason = "Could not read the written price of " + territory + " back: " + errorText(error);
                outcome.cause = appleFailureCause(error);
            }
            logWarning(kLogComponent, *outcome.reason);
            continue;
        }
        // Shown when the stored prices contain the sent entry with equal territory, point and
        // dates, or when the sent schedule holds no entry for this draft's territory and point.
        const bool shown = written == schedule.end() || std::ranges::find(stored, *written) != stored.end();
        if (shown) {
            if (answerLost) {
                // The store holds the schedule whose answer was lost.
                outcome.state = WriteLineState::written;
                outcome.reason = std::nullopt;
                outcome.cause = std::nullopt;
            }
            continue;
        }
        // Reached when the stored prices lack the sent entry.
        outcome.reason = "App Store Connect does not show the new price of " + territory + ".";
        // Sent with its answer lost and not held: the store does not hold it, whether or not it
        // ever read the request. Taken by the store's own answer and not shown: which holds is
        // not known.
        outcome.state = answerLost ? WriteLineState::notHeld : WriteLineState::unknown;
        logWarning(kLogComponent, *outcome.reason);
    }
}

// Keeps each existing price not yet ended, turns starts on or before today into from now, and for
// each change drops that territory's prices from the change's start on, ending earlier ones on it.
// With existing A from now and B from day T+30, a change C from T+10 keeps A ended on T+10, drops
// B and adds C from T+10 on.
std::vector<IapScheduledPrice>
AppleInAppPurchasePriceWriter::mergeSchedule(const std::vector<IapScheduledPrice>& existing,
                                             const std::vector<IapScheduledPrice>& changes, const std::string& today)
{
    // A start on or before today means "from now".
    const auto fromNow
        = [&today](const std::optional<std::string>& start) { return start && *start > today ? start : std::nullopt; };
    // An absent start, meaning from now, comes before any date, and nothing comes before it:
    // startsBefore(none, D) is true, startsBefore(D, none) is false.
    const auto startsBefore = [](const std::optional<std::string>& a, const std::optional<std::string>& b) {
        return !b ? false : (!a || *a < *b);
    };
    std::map<std::string, std::vector<IapScheduledPrice>> byTerritory;
    for (const IapScheduledPrice& price : existing) {
        // Prices ended on or before today are left out of the new schedule.
        if (price.endDate && *price.endDate <= today) {
            continue;
        }
        IapScheduledPrice kept = price;
        kept.territory = toUpperAscii(price.territory);
        // Starts on or before today become none, so current prices are sent as from now.
        kept.startDate = fromNow(price.startDate);
        byTerritory[kept.territory].push_back(std::move(kept));
    }
    for (const IapScheduledPrice& change : changes) {
        const std::optional<std::string> start = fromNow(change.startDate);
        // A territory with no existing prices gets an empty list here and ends up holding only the
        // change.
        std::vector<IapScheduledPrice>& prices = byTerritory[toUpperAscii(change.territory)];
        std::vector<IapScheduledPrice> merged;
        for (IapScheduledPrice& price : prices) {
            // A manual price from the same day or later is what the user's new price replaces, as
            // a new subscription price replaces the plan's scheduled ones: keeping it would end
            // the user's price on its start without the user ever seeing it.
            if (startsBefore(price.startDate, start)) {
                // start is set here, since startsBefore is true only when there is a start to
                // compare; a kept price running past it, or open-ended, is ended on it.
                if (!price.endDate || *price.endDate > *start) {
                    price.endDate = start;
                }
                merged.push_back(std::move(price));
            }
        }
        // The change runs open-ended; a change from now drops every existing price of its
        // territory, since nothing starts before an absent start.
        merged.push_back(IapScheduledPrice{.territory = toUpperAscii(change.territory),
                                           .pricePointId = change.pricePointId,
                                           .startDate = start,
                                           .endDate = std::nullopt});
        prices = std::move(merged);
    }
    std::vector<IapScheduledPrice> schedule;
    // std::map yields territories in code order; within one, the stable sort puts the from-now
    // price first and the rest by start.
    for (auto& [territory, prices] : byTerritory) {
        std::ranges::stable_sort(prices, [&](const IapScheduledPrice& a, const IapScheduledPrice& b) {
            return startsBefore(a.startDate, b.startDate);
        });
        schedule.insert(schedule.end(), prices.begin(), prices.end());
    }
    return schedule;
}

std::vector<IapScheduledPrice>
AppleInAppPurchasePriceWriter::scheduledPricesReplaced(const std::vector<IapScheduledPrice>& existing,
                                                       const std::vector<IapScheduledPrice>& changes,
                                                       const std::string& today)
{
    // Lists the future prices the merge drops, for logging only; its rule must stay in step with
    // mergeSchedule's.
    std::vector<IapScheduledPrice> replaced;
    for (const IapScheduledPrice& price : existing) {
        // Prices that start on or before today, or from now, are not reported.
        if (!price.startDate || *price.startDate <= today) {
            continue;
        }
        const bool isReplaced = std::ranges::any_of(changes, [&](const IapScheduledPrice& change) {
            // A change's start is clamped to today, so a change from now replaces every future
            // price of its territory, and one from T+10 replaces those from T+10 on.
            const std::string start = change.startDate && *change.startDate > today ? *change.startDate : today;
            return toUpperAscii(change.territory) == toUpperAscii(price.territory) && *price.startDate >= start;
        });
        if (isReplaced) {
            replaced.push_back(price);
        }
    }
    return replaced;
}

Json AppleInAppPurchasePriceWriter::buildScheduleBody(const std::string& purchaseId, const std::string& baseTerritoryId,
                                                      const std::vector<IapScheduledPrice>& prices,
                                                      const std::string& stamp)
{
    // The purchase reference is repeated in the schedule and in each price.
    const Json purchase{{"type", "inAppPurchases"}, {"id", purchaseId}};
    Json manualPrices = Json::array();
    Json included = Json::array();
    for (std::size_t index = 0; index < prices.size(); ++index) {
        const IapScheduledPrice& scheduled = prices[index];
        // Local ids join each entry of manualPrices to its included price; the stamp keeps them
        // apart between writes, index and territory within one.
        const std::string localId = "${tmp-" + stamp + "-" + std::to_string(index) + "-" + scheduled.territory + "}";
        manualPrices.push_back(Json{{"type", "inAppPurchasePrices"}, {"id", localId}});
        Json price{{"type", "inAppPurchasePrices"},
                   {"id", localId},
                   {"relationships",
                    {{"inAppPurchaseV2", {{"data", purchase}}},
                     {"inAppPurchasePricePoint",
                      {{"data", {{"type", "inAppPurchasePricePoints"}, {"id", scheduled.pricePointId}}}}}}}};
        Json attributes = Json::object();
        // From-now entries carry no startDate and open-ended ones no endDate; an empty attributes
        // object is left out.
        if (scheduled.startDate) {
            attributes["startDate"] = *scheduled.startDate;
        }
        if (scheduled.endDate) {
            attributes["endDate"] = *scheduled.endDate;
        }
        if (!attributes.empty()) {
            price["attributes"] = std::move(attributes);
        }
        included.push_back(std::move(price));
    }
    // The schedule is sent without an id, built from its relationships, with every manual price
    // included in full.
    return Json{{"data",
                 {{"type", "inAppPurchasePriceSchedules"},
                  {"relationships",
                   {{"inAppPurchase", {{"data", purchase}}},
                    {"baseTerritory", {{"data", {{"type", "territories"}, {"id", baseTerritoryId}}}}},
                    {"manualPrices", {{"data", manualPrices}}}}}}},
                {"included", included}};
}

QCoro::Task<IapPricePointCatalog> AppleInAppPurchasePriceWriter::fetchPricePoints(std::string purchaseId,
                                                                                  std::string token, std::string label,
                                                                                  std::vector<std::string> territories)
{
    const Liveness::Token alive = liveness_.token();
    IapPricePointCatalog catalog;
    std::size_t entryCount = 0;
    const std::string path = "/v2/inAppPurchases/" + pathSegment(purchaseId) + "/pricePoints";
    // Territories already in the catalogue, such as a duplicate row, are not read again.
    for (const std::string& territory : territories) {
        if (catalog.byTerritory.contains(territory)) {
            continue;
        }
        AppleCollectionResult points;
        try {
            points = co_await transport_.fetchCollectionWithIncluded(token, path, pricePointQuery(territory));
        } catch (...) {
            // Order matters: a destroyed writer passes first, then a cut-short list aborts the
            // whole write, and only other failures are logged and recorded for the territory.
            rethrowIfOwnerDestroyed(std::current_exception());
            alive.check();
            throwIfCutShort(std::current_exception(), "the price points of " + territory + " for IAP " + purchaseId);
            logWarning(kLogComponent,
                       label + ": failed to fetch price points of " + territory + " for " + purchaseId + ": "
                           + errorText(std::current_exception()));
            // Stored under the requested code; priceRows reports this cause instead of a plain
            // missing list.
            catalog.readFailures[territory] = appleFailureCause(std::current_exception());
            continue;
        }
        alive.check();
        for (const Json& item : points.data) {
            const std::optional<std::string> id = optionalString(item, "id");
            // Items without an id or an attributes object are skipped.
            const Json* attributes = id ? optionalObject(item, "attributes") : nullptr;
            if (attributes == nullptr) {
                continue;
            }
            // The store's ids are opaque: one that decodes gives its tier, any other is still a
            // point of the territory the read asked for.
            const std::optional<DecodedIapPricePointId> decoded = decodeIapPricePointIdentifier(*id);
            // A decoded id names its own territory, which may be in another form than the one
            // asked for.
            const auto [key, alias] = catalogKeys(decoded ? decoded->territoryCode : territory, item);
            if (key.empty()) {
                continue;
            }
            // The first item for a key creates its list.
            auto& list = catalog.byTerritory[key];
            if (!list) {
                list = std::make_shared<std::vector<IapPricePointEntry>>();
            }
            // A missing customerPrice becomes NaN, which choosePricePoint skips.
            list->push_back(IapPricePointEntry{
                .id = *id,
                .customerPrice
                = memberNumber(*attributes, "customerPrice").value_or(std::numeric_limits<double>::quiet_NaN()),
                .tier = decoded ? decoded->tier : std::string()});
            ++entryCount;
            // The alias maps to the same shared list, so later items under the key show under the
            // alias too.
            if (alias) {
                catalog.byTerritory[*alias] = list;
            }
        }
    }
    // Aliases count as keys, so the key count can exceed the territories read.
    logInfo(kLogComponent,
            label + ": fetched price points for " + purchaseId + " -> " + std::to_string(catalog.byTerritory.size())
                + " keys, " + std::to_string(entryCount) + " entries");
    co_return catalog;
}

QCoro::Task<std::vector<IapScheduledPrice>> AppleInAppPurchasePriceWriter::fetchManualPrices(std::string scheduleId,
                                                                                             std::string token)
{
    const Liveness::Token alive = liveness_.token();
    // All pages of the schedule's manual prices with their included points and territories;
    // failures propagate to the caller.
    const AppleCollectionResult answer = co_await transport_.fetchCollectionWithIncluded(
        token, std::string(kSchedulesPath) + "/" + pathSegment(scheduleId) + "/manualPrices", manualPriceQuery());
    alive.check();
    std::vector<IapScheduledPrice> prices;
    for (const Json& item : answer.data) {
        const Json& relationships = memberObject(item, "relationships");
        const std::string pointId = relatedId(memberObject(relationships, "inAppPurchasePricePoint"));
        // The territory comes from the relationship and, when absent, from a point id that
        // decodes.
        std::string territory = toUpperAscii(relatedId(memberObject(relationships, "territory")));
        if (territory.empty()) {
            const std::optional<DecodedIapPricePointId> decoded = decodeIapPricePointIdentifier(pointId);
            territory = decoded ? decoded->territoryCode : std::string();
        }
        if (pointId.empty() || territory.empty()) {
            // Leaving a price out would delete it from the store.
            throw Exception("a manual price of schedule " + scheduleId + " names no price point or territory");
        }
        const Json& attributes = memberObject(item, "attributes");
        const auto date = [&attributes](std::string_view key) {
            const std::string text = memberText(attributes, key);
            // Dates are cut to their first ten characters so they compare as day text with today
            // and the draft starts.
            return text.empty() ? std::nullopt : std::optional<std::string>(text.substr(0, 10));
        };
        // Territories are stored through iso3OrSame, the form mergeSchedule and the read-back
        // compare.
        prices.push_back(IapScheduledPrice{.territory = iso3OrSame(territory),
                                           .pricePointId = pointId,
                                           .startDate = date("startDate"),
                                           .endDate = date("endDate")});
    }
    co_return prices;
}

QCoro::Task<std::optional<IapPriceScheduleInfo>>
AppleInAppPurchasePriceWriter::fetchPriceScheduleInfo(std::string purchaseId, std::string token)
{
    const Liveness::Token alive = liveness_.token();
    // Uses the logged default, so a failed read of the schedule id gives no info instead of an
    // error.
    const std::optional<std::string> scheduleId = co_await schedules_.fetchScheduleId(purchaseId, token);
    alive.check();
    if (!scheduleId || scheduleId->empty()) {
        co_return std::nullopt;
    }
    std::optional<std::string> base;
    // A failed base read is logged and the info still returned without a base territory; only the
    // writer's destruction passes.
    try {
        base = co_await fetchBaseTerritory(*scheduleId, token);
    } catch (...) {
        rethrowIfOwnerDestroyed(std::current_exception());
        logWarning(kLogComponent,
                   "Failed to fetch price schedule details for " + purchaseId + ": "
                       + errorText(std::current_exception()));
    }
    co_return IapPriceScheduleInfo{.scheduleId = *scheduleId, .baseTerritoryId = base};
}

QCoro::Task<std::optional<std::string>> AppleInAppPurchasePriceWriter::fetchBaseTerritory(std::string scheduleId,
                                                                                          std::string token)
{
    const Liveness::Token alive = liveness_.token();
    // Wraps the schedule reader's call with a liveness check after the await.
    std::optional<std::string> base = co_await schedules_.fetchBaseTerritory(std::move(scheduleId), std::move(token));
    alive.check();
    co_return base;
}

}  // namespace ferrolin
