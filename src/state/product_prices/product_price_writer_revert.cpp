#include <algorithm>
#include <exception>
#include <map>
#include <set>
#include <utility>

#include "foundation/clock.h"
#include "foundation/text.h"
#include "logic/change_history/audit_entry_view_model.h"
#include "logic/change_history/store_write_audit.h"
#include "logic/change_history/write_outcome.h"
#include "logic/price_update_rows.h"
#include "logic/pricing_editor/editor_store_write_rules.h"
#include "models/stored_user_text.h"
#include "services/apple/apple_upcoming_price_change.h"
#include "services/apple/upcoming_changes_repository.h"
#include "state/app_scope.h"
#include "state/product_prices/product_price_writer.h"

// The revert of scheduled App Store prices: read what is scheduled, record it, delete, read again.

namespace ferrolin {

namespace {

// The plan a scheduled price belongs to, "" for an in-app purchase's: each plan is a timeline of
// its own.
std::string planOf(const AppleUpcomingPriceChange& change)
{
    return change.planType.value_or(std::string());
}

// The chosen territories as scheduled before the revert: per territory and plan, the earliest
// scheduled price is the one it would have reached. A subscription territory sold in two plans
// gives one per plan, UPFRONT first; a territory with nothing scheduled gives none.
std::vector<RevertedTerritory> scheduledTerritories(const std::vector<AppleUpcomingPriceChange>& before,
                                                    const std::set<std::string>& territories,
                                                    const std::map<std::string, double>& currentPrices)
{
    std::vector<RevertedTerritory> result;
    for (const std::string& territory : territories) {
        const std::string iso3 = upperTrimmed(territory);
        // The earliest of each plan; the MONTHLY one is put after the UPFRONT one below.
        std::map<std::string, const AppleUpcomingPriceChange*> earliest;
        for (const AppleUpcomingPriceChange& change : before) {
            if (upperTrimmed(change.territoryCode) != iso3) {
                continue;
            }
            const AppleUpcomingPriceChange*& scheduled = earliest[planOf(change)];
            if (scheduled == nullptr || change.effectiveDate < scheduled->effectiveDate) {
                scheduled = &change;
            }
        }
        std::vector<const AppleUpcomingPriceChange*> plans;
        for (const auto& [plan, scheduled] : earliest) {
            plans.push_back(scheduled);
        }
        std::ranges::stable_partition(
            plans, [](const AppleUpcomingPriceChange* change) { return planOf(*change) != "MONTHLY"; });
        for (const AppleUpcomingPriceChange* scheduled : plans) {
            std::optional<double> current = scheduled->currentPrice;
            const bool monthly = planOf(*scheduled) == "MONTHLY";
            if (!current && !monthly) {
                // The scheduled list of an in-app purchase names no price in effect: the store's
                // own. The store's current price is never the MONTHLY plan's.
                if (const auto found = currentPrices.find(iso3); found != currentPrices.end()) {
                    current = found->second;
                }
            }
            result.push_back(RevertedTerritory{.iso3Code = iso3,
                                               .currencyCode = scheduled->currencyCode,
                                               .scheduledPrice = scheduled->newPrice,
                                               .currentPrice = current,
                                               .stillScheduled = false,
                                               .planType = scheduled->planType});
        }
    }
    return result;
}

// The distinct territories of the prices.
std::set<std::string> territoriesOf(const std::vector<RevertedTerritory>& prices)
{
    std::set<std::string> territories;
    for (const RevertedTerritory& price : prices) {
        territories.insert(price.iso3Code);
    }
    return territories;
}

}  // namespace

QCoro::Task<ScheduledPriceRevertResult> ProductPriceWriter::revertScheduledPrices(ScheduledPriceRevertRequest request)
{
    ScheduledPriceRevertResult outcome;
    if (request.territories.empty()) {
        co_return outcome;
    }
    std::unique_ptr<ProductWriteRun> run = begin(request.start);
    if (!run) {
        outcome.status = ProductPriceWriteStatus::busy;
        co_return outcome;
    }
    const Liveness::Token alive = liveness_.token();
    AppleClient& apple = scope_.appleClientProvider();
    const PricingEntity entity = request.start.entity;
    const int steps = request.start.totalSteps.value_or(1);

    // What is scheduled now: the lines of the entry, stored before the first deletion.
    std::vector<AppleUpcomingPriceChange> before;
    try {
        QCoro::Task<std::vector<AppleUpcomingPriceChange>> read = apple.fetchUpcomingPriceChanges(entity);
        before = co_await std::move(read);
    } catch (const OwnerDestroyedError&) {
        throw;
    } catch (const std::exception&) {
        outcome.failureCode = caughtFailureCode();
    }
    alive.check();
    if (outcome.failureCode) {
        // Nothing was asked of the store.
        outcome.outcome = WriteOutcome{.kind = WriteOutcomeKind::notAttempted, .reasonCode = outcome.failureCode};
        const WriteOutcomeWords words
            = writeOutcomeWords(outcome.outcome, StorePlatform::apple, std::nullopt, WriteAction::revert);
        run->finish(progressOutcomeOf(outcome.outcome, words), words, writeOutcomeText(words, translator_));
        outcome.status = ProductPriceWriteStatus::ended;
        co_return outcome;
    }
    std::map<std::string, double> currentPrices = request.currentPrices;
    const bool needsCurrent
        = std::ranges::any_of(before, [&request, &currentPrices](const AppleUpcomingPriceChange& change) {
              const std::string iso3 = upperTrimmed(change.territoryCode);
              return !change.currentPrice && planOf(change) != "MONTHLY" && request.territories.contains(iso3)
                  && !currentPrices.contains(iso3);
          });
    if (needsCurrent) {
        try {
            QCoro::Task<std::vector<StorePrice>> read = apple.fetchCurrentPricesOrFail(entity);
            const std::vector<StorePrice> prices = co_await std::move(read);
            for (const auto& [iso3, price] : buildStorePriceByIso3Map(prices)) {
                currentPrices.try_emplace(iso3, price.amount);
            }
        } catch (const OwnerDestroyedError&) {
            throw;
        } catch (const std::exception&) {
            // A territory without a known current price has no line; the revert goes on.
        }
        alive.check();
    }
    std::vector<RevertedTerritory> chosen = scheduledTerritories(before, request.territories, currentPrices);
    StoreWriteAuditInput audit = request.audit;
    audit.success = false;
    // A revert names itself: its lines go from the scheduled price back to the one in effect. The
    // name carries no count: what the revert did is told from its lines.
    audit.summary = storedUserText({.key = std::string(kRevertSummaryKey), .args = {}});
    // The lines, one per territory and plan, are the revert's own: the history's builder keeps
    // one per territory. They name no strategy: the prices they go back to are the store's.
    const StoreWriteAuditSource lineSource{.entityId = entity.id,
                                           .indexName = std::nullopt,
                                           .basePriceUsd = audit.basePriceUsd,
                                           .storePricesByIso3 = nullptr,
                                           .countryNames = audit.countryNames};
    const RevertAudit scheduledAudit = buildRevertAudit(chosen, lineSource);
    run->sending(scheduledAudit.rows);
    {
        // Stored before the first deletion leaves; without it nothing is deleted.
        QCoro::Task<bool> start = run->recordStartOfChanges(audit, scheduledAudit.changes);
        const bool stored = co_await std::move(start);
        alive.check();
        if (!stored) {
            outcome.failureCode = unrecordedCode(*run);
            outcome.stillScheduled = request.territories;
            outcome.outcome = WriteOutcome{.kind = WriteOutcomeKind::notAttempted, .reasonCode = outcome.failureCode};
            endUnsent(*run, outcome.outcome, StorePlatform::apple, WriteAction::revert);
            outcome.status = ProductPriceWriteStatus::ended;
            co_return outcome;
        }
    }

    AppleRevertUpcomingPriceChangesResult answer;
    try {
        QCoro::Task<AppleRevertUpcomingPriceChangesResult> deleting = run->revertScheduled(request.territories);
        answer = co_await std::move(deleting);
    } catch (const OwnerDestroyedError&) {
        throw;
    } catch (const std::exception&) {
        outcome.failureCode = caughtFailureCode();
    }
    alive.check();

    // What is still scheduled: read again, since a deletion that failed part-way names nothing.
    std::vector<AppleUpcomingPriceChange> after;
    bool afterRead = true;
    try {
        QCoro::Task<std::vector<AppleUpcomingPriceChange>> read = apple.fetchUpcomingPriceChanges(entity);
        after = co_await std::move(read);
    } catch (const OwnerDestroyedError&) {
        throw;
    } catch (const std::exception&) {
        afterRead = false;
    }
    alive.check();
    // Still scheduled: territories, and each territory's plans.
    std::set<std::string> still;
    std::set<std::pair<std::string, std::string>> stillPlans;
    for (const AppleUpcomingPriceChange& change : after) {
        still.insert(upperTrimmed(change.territoryCode));
        stillPlans.emplace(upperTrimmed(change.territoryCode), planOf(change));
    }
    const bool refusedAny = outcome.failureCode || answer.skippedCount > 0;
    if (!refusedAny) {
        // The store answered every deletion: nothing chosen is scheduled any more.
        outcome.known = true;
        still.clear();
        stillPlans.clear();
    } else {
        // The list reads empty when it cannot be read: it is trusted only where it agrees with a
        // store that refused something.
        outcome.known = afterRead && std::ranges::any_of(chosen, [&still](const RevertedTerritory& territory) {
                            return still.contains(territory.iso3Code);
                        });
    }
    if (needsCurrent) {
        // What a territory went back to is what the store holds now: a read before the revert can
        // only name a price in effect then, and where a territory had none it names the one
        // scheduled.
        try {
            QCoro::Task<std::vector<StorePrice>> read = apple.fetchCurrentPricesOrFail(entity);
            const std::vector<StorePrice> prices = co_await std::move(read);
            std::map<std::string, double> held = request.currentPrices;
            for (const auto& [iso3, price] : buildStorePriceByIso3Map(prices)) {
                held.try_emplace(iso3, price.amount);
            }
            const std::vector<RevertedTerritory> settled = scheduledTerritories(before, request.territories, held);
            for (std::size_t i = 0; i < chosen.size() && i < settled.size(); ++i) {
                if (settled[i].currentPrice) {
                    chosen[i].currentPrice = settled[i].currentPrice;
                }
            }
        } catch (const OwnerDestroyedError&) {
            throw;
        } catch (const std::exception&) {
            // The prices read before stand.
        }
        alive.check();
    }
    // A territory is reverted once none of its plans is scheduled any more.
    for (RevertedTerritory& territory : chosen) {
        territory.stillScheduled = stillPlans.contains({territory.iso3Code, territory.planType.value_or("")});
        if (territory.stillScheduled) {
            outcome.stillScheduled.insert(territory.iso3Code);
        }
    }
    for (const std::string& territory : territoriesOf(chosen)) {
        if (!outcome.stillScheduled.contains(territory)) {
            outcome.reverted.insert(territory);
        }
    }
    for (const std::string& territory : request.territories) {
        const std::string iso3 = upperTrimmed(territory);
        if (still.contains(iso3) && !outcome.stillScheduled.contains(iso3)) {
            outcome.stillScheduled.insert(iso3);
        }
    }
    const RevertAudit revert = buildRevertAudit(chosen, lineSource, outcome.failureCode.value_or("store_refused"));
    if (!outcome.known) {
        outcome.reverted.clear();
        outcome.stillScheduled.clear();
        QCoro::Task<bool> record = run->recordUnknown(audit, revert.changes, outcome.failureCode);
        outcome.recorded = co_await std::move(record);
        alive.check();
    } else if (outcome.reverted.empty() && answer.deletedCount == 0 && !request.recordFailures) {
        // The store kept every scheduled price it was asked about: nothing changed there. One that
        // deleted any keeps its entry, whatever the read after it says.
        QCoro::Task<bool> withdraw = run->withdrawStart();
        static_cast<void>(co_await std::move(withdraw));
        alive.check();
    } else {
        audit.success = outcome.stillScheduled.empty() && !outcome.failureCode;
        QCoro::Task<bool> record = run->recordChanges(audit, revert.changes);
        outcome.recorded = co_await std::move(record);
        alive.check();
    }
    if (afterRead && outcome.known) {
        // The dashboard's list of scheduled changes follows the store.
        UpcomingChangesRepository(apple, scope_.databaseProvider(), scope_.clock()).cache(entity, after);
    }

    for (const std::string& territory : outcome.reverted) {
        noteAnswer(request.start.operationId, territory, UpdatingRowPhase::done);
    }
    for (const std::string& territory : outcome.stillScheduled) {
        noteAnswer(request.start.operationId, territory, UpdatingRowPhase::failed);
    }
    // Not known: what the store kept cannot be told per territory.
    run->answerTheRest(outcome.known ? UpdatingRowPhase::failed : UpdatingRowPhase::unknown);
    std::vector<AuditLogChange> lines = revert.changes;
    if (!outcome.known) {
        for (AuditLogChange& line : lines) {
            if (!isLeftOutChange(line)) {
                line.outcome = WriteLineOutcome{.state = WriteLineState::unknown, .reasonCode = outcome.failureCode};
            }
        }
    }
    // An unknown revert is told by its lines (sent, not known).
    outcome.outcome = writeOutcomeOfLines(lines, audit.success, AuditEntryStatus::done);
    const WriteOutcomeWords words
        = writeOutcomeWords(outcome.outcome, StorePlatform::apple, std::nullopt, WriteAction::revert);
    const std::string closing = writeOutcomeText(words, translator_);
    if (outcome.reverted.empty()) {
        // Nothing reverted: the step says what happened.
        run->step(steps, translate(words.title.key, words.title.args));
    } else {
        run->step(steps);
    }
    run->finish(progressOutcomeOf(outcome.outcome, words), words, closing);
    refreshStoreData(entity);
    outcome.status = ProductPriceWriteStatus::ended;
    co_return outcome;
}

}  // namespace ferrolin
