/*
 * Runs the introductory-offer write of an App Store auto-renewable subscription. It claims the
 * product, stores the entry's lines in the history before any request and sends each row's offer
 * price through the run. The store's answer is then mapped onto the lines: on success, written or
 * written-not-confirmed; on failure, through the per-territory outcomes and cause codes. It notes
 * each line's phase for the card and records the lines before finishing the run, so the next write
 * of the product finds them. If the store updated nothing, the start entry is withdrawn and the
 * card ends unseen.
 */
#include <algorithm>
#include <exception>
#include <map>
#include <utility>

#include "foundation/locale_format.h"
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
    // Marks the entry as an offer write rather than a price write.
    audit.introductoryOffers = true;
    run->sending(request.rows);
    {
        // In the history before the first store request, so that a stop mid-write leaves a trace;
        // without it nothing is sent.
        QCoro::Task<bool> start = run->recordStartOfChanges(audit, request.changes);
        const bool stored = co_await std::move(start);
        alive.check();
        // Nothing is sent: every line becomes notAttempted with the history failure code, and the
        // outcome is built with success false.
        if (!stored) {
            const std::string code = unrecordedCode(*run);
            outcome.changes = request.changes;
            for (AuditLogChange& change : outcome.changes) {
                change.outcome = WriteLineOutcome{.state = WriteLineState::notAttempted, .reasonCode = code};
            }
            outcome.outcome = writeOutcomeOfLines(outcome.changes, false);
            endUnsent(*run, outcome.outcome, StorePlatform::apple, WriteAction::introductoryOffers);
            outcome.status = ProductPriceWriteStatus::ended;
            co_return outcome;
        }
    }
    std::vector<TerritoryWriteOutcome> outcomes;
    std::optional<std::string> failureCode;
    std::optional<AppleIntroductoryOfferUpdateResult> taken;
    try {
        AppleClient::ProgressCallback onProgress = run->territoryProgress(request.territoryStep);
        // Only rows with a new price point are sent, keyed by their iso3Code as given; a later row
        // for the same territory overwrites an earlier one.
        std::map<std::string, double> requestedPrices;
        for (const TerritoryPricing& row : request.rows) {
            if (row.newPricePoint) {
                requestedPrices.insert_or_assign(row.iso3Code, row.newPricePoint->customerPrice);
            }
        }
        QCoro::Task<AppleIntroductoryOfferUpdateResult> send
            = run->sendIntroductoryOffers(request.configuration, std::move(requestedPrices), std::move(onProgress));
        taken = co_await std::move(send);
    } catch (const OwnerDestroyedError&) {
        throw;
    } catch (const ApplePriceUpdateException& error) {
        failureCode = SafeErrorService::sanitize(error).code;
        outcomes = error.outcomes();
    } catch (const std::exception&) {
        failureCode = caughtFailureCode();
    }
    alive.check();
    // The store already had every offer: the entry is withdrawn, the card ends unseen, and no
    // lines are returned.
    if (taken && taken->updatedCount <= 0) {
        QCoro::Task<bool> withdraw = run->withdrawStart();
        static_cast<void>(co_await std::move(withdraw));
        alive.check();
        run->finishUnseen();
        outcome.status = ProductPriceWriteStatus::nothingToSend;
        co_return outcome;
    }
    std::vector<AuditLogChange> changes = request.changes;
    if (taken) {
        // An offer the store took but that could not be read back is written, not confirmed.
        for (AuditLogChange& change : changes) {
            const bool unconfirmed = taken->unconfirmedTerritories.contains(change.countryCode);
            change.outcome = WriteLineOutcome{.state = unconfirmed ? WriteLineState::writtenNotConfirmed
                                                                   : WriteLineState::written};
        }
        audit.success = true;
    } else {
        // A territory that failed on its own (a refusal, a time-out), or that the write never
        // reached because the store was out of reach, is named by that cause.
        std::map<std::string, std::string> territoryCodes;
        for (const TerritoryWriteOutcome& territory : outcomes) {
            // Written territories and those without a cause get no code of their own; keys are
            // upper-cased. failureCode is always set here, since taken is empty only after one of
            // the catches ran.
            if (!territory.isWritten() && territory.cause) {
                territoryCodes[toUpperAscii(territory.iso3Code)]
                    = SafeErrorService::sanitizeCause(*territory.cause).code;
            }
        }
        applyIntroOfferWriteFailure(changes, outcomes, *failureCode, territoryCodes);
    }
    for (const AuditLogChange& change : changes) {
        // Each line's phase goes under the operation id, so territoriesAnswered shows it while the
        // run lasts.
        noteAnswer(request.start.operationId, change.countryCode, answeredRowPhase({change.outcome}));
    }
    // Territories with no line still get an answer, marked unknown.
    run->answerTheRest(UpdatingRowPhase::unknown);
    outcome.changes = changes;
    // Recorded before the card ends: finishing frees the product for the next write, which must
    // find this one in the history.
    QCoro::Task<bool> record = run->recordChanges(audit, std::move(changes));
    outcome.recorded = co_await std::move(record);
    alive.check();
    // The outcome comes from the recorded lines, with success true only when the store returned a
    // result.
    outcome.outcome = writeOutcomeOfLines(outcome.changes, audit.success);
    // A start day is shown only when the configuration sets one.
    const std::optional<std::string> startDay = request.configuration.startDate
        ? std::optional(formatShortDate(*request.configuration.startDate, formatLocale()))
        : std::nullopt;
    const WriteOutcomeWords words
        = writeOutcomeWords(outcome.outcome, StorePlatform::apple, startDay, WriteAction::introductoryOffers);
    run->finish(progressOutcomeOf(outcome.outcome, words), words, writeOutcomeText(words, translator_));
    outcome.status = ProductPriceWriteStatus::ended;
    co_return outcome;
}

}  // namespace ferrolin
