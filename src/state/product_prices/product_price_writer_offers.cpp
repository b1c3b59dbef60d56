#include <algorithm>
#include <exception>
#include <map>
#include <utility>

#include "foundation/text.h"
#include "logic/change_history/write_outcome.h"
#include "logic/pricing_editor/editor_store_write_rules.h"
#include "logic/pricing_editor/intro_offer_rules.h"
#include "services/apple/apple_price_update_exception.h"
#include "services/support/safe_error_service.h"
#include "state/app_scope.h"
#include "state/product_prices/product_price_writer.h"

// The introductory-offer write of an App Store auto-renewable subscription.

namespace ferrolin {

QCoro::Task<IntroductoryOfferWriteResult>
ProductPriceWriter::writeIntroductoryOffers(IntroductoryOfferWriteRequest request)
{
    IntroductoryOfferWriteResult outcome;
    std::unique_ptr<ProductWriteRun> run = begin(request.start);
    if (!run) {
        outcome.status = ProductPriceWriteStatus::busy;
        co_return outcome;
    }
    const Liveness::Token alive = liveness_.token();
    StoreWriteAuditInput audit = request.audit;
    audit.success = false;
    run->sending(request.rows);
    {
        // In the history before the first store request, so that a stop mid-write leaves a trace.
        QCoro::Task<bool> start = run->recordStartOfChanges(audit, request.changes);
        static_cast<void>(co_await std::move(start));
        alive.check();
    }
    std::vector<TerritoryWriteOutcome> outcomes;
    try {
        AppleClient::ProgressCallback onProgress = run->territoryProgress(request.territoryStep);
        std::map<std::string, double> requestedPrices;
        for (const TerritoryPricing& row : request.rows) {
            if (row.newPricePoint) {
                requestedPrices.insert_or_assign(row.iso3Code, row.newPricePoint->customerPrice);
            }
        }
        QCoro::Task<AppleIntroductoryOfferUpdateResult> send
            = run->sendIntroductoryOffers(request.configuration, std::move(requestedPrices), std::move(onProgress));
        const AppleIntroductoryOfferUpdateResult result = co_await std::move(send);
        alive.check();
        if (result.updatedCount <= 0) {
            QCoro::Task<bool> withdraw = run->withdrawStart();
            static_cast<void>(co_await std::move(withdraw));
            alive.check();
            run->finish(true, request.unchangedText);
            outcome.status = ProductPriceWriteStatus::nothingToSend;
            co_return outcome;
        }
        // An offer the store took but that could not be read back is written, not confirmed.
        std::vector<AuditLogChange> changes = request.changes;
        for (AuditLogChange& change : changes) {
            const bool unconfirmed = result.unconfirmedTerritories.contains(change.countryCode);
            if (unconfirmed) {
                change.errorCode = std::string(kWrittenNotConfirmedCode);
            }
            noteAnswer(request.start.operationId, change.countryCode,
                       unconfirmed ? UpdatingRowPhase::unknown : UpdatingRowPhase::done);
        }
        // Recorded before the card ends: finishing frees the product for the next write, which must
        // find this one in the history.
        audit.success = true;
        QCoro::Task<bool> record = run->recordChanges(audit, std::move(changes));
        outcome.recorded = co_await std::move(record);
        alive.check();
        run->finish(true, request.doneText);
        outcome.status = ProductPriceWriteStatus::written;
        co_return outcome;
    } catch (const OwnerDestroyedError&) {
        throw;
    } catch (const ApplePriceUpdateException& error) {
        outcome.failureCode = SafeErrorService::sanitize(error).code;
        outcomes = error.outcomes();
    } catch (const std::exception&) {
        outcome.failureCode = caughtFailureCode();
    }
    alive.check();
    // A territory that failed on its own (a refusal, a time-out), or that the write never reached
    // because the store was out of reach, is named by that cause.
    std::map<std::string, std::string> territoryCodes;
    for (const TerritoryWriteOutcome& territory : outcomes) {
        if (territory.status != TerritoryWriteStatus::written && territory.cause) {
            territoryCodes[toUpperAscii(territory.iso3Code)] = SafeErrorService::sanitizeCause(*territory.cause).code;
        }
    }
    std::vector<AuditLogChange> changes = request.changes;
    applyIntroOfferWriteFailure(changes, outcomes, *outcome.failureCode, territoryCodes);
    // The write's own summary says only that it stopped; the store's answer for the first
    // territory it refused says why, else the cause of the first it never reached, and is what
    // the user reads.
    for (const TerritoryWriteStatus status : {TerritoryWriteStatus::failed, TerritoryWriteStatus::notAttempted}) {
        const auto named = std::ranges::find_if(outcomes, [&](const TerritoryWriteOutcome& territory) {
            return territory.status == status && territoryCodes.contains(toUpperAscii(territory.iso3Code));
        });
        if (named != outcomes.end()) {
            outcome.failureCode = territoryCodes.at(toUpperAscii(named->iso3Code));
            break;
        }
    }
    // A territory the store took stays succeeded; one it took but could not read back is written,
    // not confirmed, never failed.
    for (const TerritoryWriteOutcome& territory : outcomes) {
        const std::string iso3 = toUpperAscii(territory.iso3Code);
        UpdatingRowPhase phase = UpdatingRowPhase::failed;
        if (territory.status == TerritoryWriteStatus::written) {
            phase = territory.confirmed ? UpdatingRowPhase::done : UpdatingRowPhase::unknown;
            for (AuditLogChange& change : changes) {
                if (change.countryCode == iso3 && !territory.confirmed) {
                    change.errorCode = std::string(kWrittenNotConfirmedCode);
                }
            }
        }
        if (territory.status != TerritoryWriteStatus::notAttempted) {
            noteAnswer(request.start.operationId, iso3, phase);
        }
    }
    run->answerTheRest(outcomes.empty() ? UpdatingRowPhase::unknown : UpdatingRowPhase::failed);
    if (request.failureSummary) {
        audit.summary = request.failureSummary(*outcome.failureCode);
    }
    outcome.changes = changes;
    QCoro::Task<bool> record = run->recordChanges(audit, std::move(changes));
    outcome.recorded = co_await std::move(record);
    alive.check();
    // Offers the store took before it stopped are live: the card says the write was partial.
    const WriteOutcome lines = writeOutcomeOfLines(outcome.changes, false);
    const std::string closing = lines.written > 0
        ? writeOutcomeText(writeOutcomeWords(lines, StorePlatform::apple), translator_)
        : failureText(*outcome.failureCode);
    run->finish(lines.written > 0 ? ProgressOutcome::partlyDone : ProgressOutcome::failed, closing);
    outcome.status = ProductPriceWriteStatus::threw;
    co_return outcome;
}

}  // namespace ferrolin
