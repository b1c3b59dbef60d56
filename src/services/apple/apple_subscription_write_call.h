#pragma once

// The state of one subscription price write, shared by the files of AppleSubscriptionPriceWriter;
// no other code includes it.

#include <cmath>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/log.h"
#include "foundation/text.h"
#include "foundation/text_form.h"
#include "logic/static_price_point_table.h"
#include "models/failure_cause.h"
#include "models/pricing_models.h"
#include "models/territory_write_outcome.h"
#include "services/apple/apple_failure_cause.h"
#include "services/apple/apple_log.h"
#include "services/apple/apple_subscription_price_writer.h"
#include "services/apple/json_api_members.h"

namespace ferrolin {
namespace subscription_writing {

inline constexpr const char* kStoppedReason = "Not written: the write stopped after an earlier territory failed.";

// Prices in log lines and reasons: the shortest decimal text, "NaN" for a missing price.
inline std::string priceText(double price)
{
    return textFormValue(price);
}

inline TerritoryWriteOutcome outcomeOf(std::string territory, TerritoryWriteStatus status,
                                       std::optional<std::string> reason = std::nullopt,
                                       std::optional<FailureCause> cause = std::nullopt)
{
    return TerritoryWriteOutcome{
        .iso3Code = std::move(territory), .status = status, .reason = std::move(reason), .cause = cause};
}

// Amounts the store lists are decimal texts; the table's are doubles of the same text.
inline bool samePrice(double a, double b)
{
    return std::abs(a - b) < 1e-6;
}

// The "YYYY-MM-DD" a subscription price starts on; empty for one without a start.
inline std::string startDayOf(const Json& attributes)
{
    return memberText(attributes, "startDate").substr(0, 10);
}

}  // namespace subscription_writing

struct AppleSubscriptionPriceWriter::PlanChoice {
    std::string planType;
    StaticPricePointEntry pricePoint;
    std::string pricePointId;  // the subscription's own point of that price, as the store listed it
};

// A price the write created, or may have created, to be found again when reading back.
struct AppleSubscriptionPriceWriter::WrittenPrice {
    std::string territory;
    std::string planType;
    std::string startDay;  // "YYYY-MM-DD"
    double customerPrice = 0.0;
    // What lost the store's answer to the price (a dropped connection, a time-out); none when the
    // store answered that it took it. Only reading it back tells whether the store holds it.
    std::optional<FailureCause> answerLost{};
};

// One row's outcome, the start date in effect when it ended and the failure that ends the write
// after it, if any (a scheduled price that could not be removed).
struct AppleSubscriptionPriceWriter::SubscriptionRowUpdateResult {
    TerritoryWriteOutcome outcome;
    DateTime startDate;
    std::exception_ptr stop{};
};

// A row of a parallel batch: its update, or the failure that ends the write.
struct AppleSubscriptionPriceWriter::BatchSlot {
    std::optional<SubscriptionRowUpdateResult> update;
    std::exception_ptr failure;
};

struct AppleSubscriptionPriceWriter::PlanWrite {
    std::optional<std::string> failure;  // the reason the plan was not written
    std::optional<FailureCause> cause;   // of the failed request
    DateTime start;
    // The plan's new price was taken, but removing its other scheduled prices failed: they stay.
    std::exception_ptr removalFailure{};
    // The plan's price never reached the store (no connection could be opened), which ends the
    // write: the store is out of reach.
    std::exception_ptr notSent{};
    // The plan's price of the same day was removed to make room for the new one.
    bool sameDayRemoved = false;
    // The plan's price went out but the store's answer was lost: it may hold the price, and its
    // other scheduled prices stay (`keptScheduled`) while that is not known.
    std::exception_ptr answerLost{};
    bool keptScheduled = false;
};

struct AppleSubscriptionPriceWriter::PostAttempt {
    std::exception_ptr error;               // none when the price was created
    std::optional<DateTime> earliestStart;  // the first day the store said it accepts
    bool sameDayRemoved = false;            // the plan's price of that day went to make room
};

// The state shared by all rows of one write.
struct AppleSubscriptionPriceWriter::WriteCall {
    std::string token;
    std::string subscriptionId;
    bool preserveCurrentPrice = false;
    ProgressCallback onProgress;
    int total = 0;
    DateTime start;
    PriceCandidateMap upfront;  // current prices by territory
    PriceCandidateMap monthly;
    std::set<std::string> upfrontTerritories;  // where each plan may be priced
    std::set<std::string> monthlyTerritories;
    FuturePriceIds futureIds;
    std::map<std::string, std::string> futureStartDays;  // price id to "YYYY-MM-DD"
    AppleSubscriptionPricePoints::ByTerritory pricePoints;
    std::vector<WrittenPrice> written;  // prices created, in creation order
    // Territory to the number of its prices whose answer was lost and that no read showed yet.
    std::map<std::string, int> unsettled;
    std::size_t succeeded = 0;
    int writtenCount = 0;                                        // rows the store took so far: what the progress counts
    std::vector<std::string> failedTerritories;                  // in recording order
    std::vector<std::optional<TerritoryWriteOutcome>> outcomes;  // by row index
    std::map<std::string, std::vector<std::size_t>> rowsOfTerritory;  // upper-case territory to its row indexes
    std::exception_ptr stop;                                          // the failure that ended the write

    void progress(std::optional<std::string> territory) const
    {
        if (onProgress) {
            onProgress(writtenCount, total, std::move(territory));
        }
    }

    // Rows that were not attempted are neither counted nor reported. Only a row the store took is
    // reported as written: one it refused, or that never reached it while it was away, must not
    // show as done to whoever follows the progress.
    void record(std::size_t rowIndex, const SubscriptionRowUpdateResult& update)
    {
        outcomes[rowIndex] = update.outcome;
        if (update.outcome.status == TerritoryWriteStatus::notAttempted) {
            return;
        }
        if (update.startDate > start) {
            start = update.startDate;
        }
        if (update.outcome.status != TerritoryWriteStatus::written) {
            failedTerritories.push_back(update.outcome.iso3Code);
            return;
        }
        ++succeeded;
        ++writtenCount;
        progress(update.outcome.iso3Code);
    }

    // The territory's rows counted as written, which reading back showed not to be.
    void failAfterReadBack(const std::string& territory, const std::string& reason,
                           const std::optional<FailureCause>& cause)
    {
        for (const std::size_t row : rowsOf(territory)) {
            std::optional<TerritoryWriteOutcome>& outcome = outcomes[row];
            if (outcome && outcome->status == TerritoryWriteStatus::written) {
                logWarning(kAppleLogComponent, reason);
                outcome = subscription_writing::outcomeOf(territory, TerritoryWriteStatus::failed, reason, cause);
                --succeeded;
                failedTerritories.push_back(territory);
            }
        }
    }

    // A territory whose price the store may hold, its answer having been lost: written, not
    // confirmed, until reading it back shows the price.
    void leaveUnsettled(SubscriptionRowUpdateResult& update, const std::exception_ptr& lost) const
    {
        TerritoryWriteOutcome& outcome = update.outcome;
        outcome.confirmed = false;
        // A warning's own reason says more than the lost answer.
        if (!outcome.reason) {
            outcome.reason = "The answer to the price of " + outcome.iso3Code + " was lost: " + errorText(lost);
            outcome.cause = appleFailureCause(lost);
        }
    }

    // The territory's rows whose answer was lost, once reading back showed every price sent.
    void confirmAfterReadBack(const std::string& territory)
    {
        for (const std::size_t row : rowsOf(territory)) {
            std::optional<TerritoryWriteOutcome>& outcome = outcomes[row];
            if (outcome && outcome->status == TerritoryWriteStatus::written && !outcome->confirmed) {
                outcome->confirmed = true;
                if (!outcome->warning) {
                    outcome->reason.reset();
                    outcome->cause.reset();
                }
            }
        }
    }

    // The territory's rows the store took, which could not be read back (the read itself failed):
    // they stay written, not confirmed. Turning them into failures would report prices the store
    // holds as never written.
    void leaveUnconfirmed(const std::string& territory, const std::string& reason,
                          const std::optional<FailureCause>& cause)
    {
        for (const std::size_t row : rowsOf(territory)) {
            std::optional<TerritoryWriteOutcome>& outcome = outcomes[row];
            if (outcome && outcome->status == TerritoryWriteStatus::written && outcome->confirmed) {
                logWarning(kAppleLogComponent, reason);
                outcome->reason = reason;
                outcome->cause = cause;
                outcome->confirmed = false;
            }
        }
    }

    // The rows of the territory, found without walking every row: a write of every territory
    // reads each back, so a walk per territory would grow with the square of their number.
    [[nodiscard]] const std::vector<std::size_t>& rowsOf(const std::string& territory) const
    {
        static const std::vector<std::size_t> kNone;
        const auto found = rowsOfTerritory.find(territory);
        return found == rowsOfTerritory.end() ? kNone : found->second;
    }

    // Every row's outcome; rows without one were never reached, and carry the cause of the
    // failure that stopped the write before them.
    [[nodiscard]] std::vector<TerritoryWriteOutcome> finalOutcomes(const std::vector<TerritoryPricing>& rows) const
    {
        const std::optional<FailureCause> stopCause = stop ? std::optional(appleFailureCause(stop)) : std::nullopt;
        std::vector<TerritoryWriteOutcome> result;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            result.push_back(outcomes[i] ? *outcomes[i]
                                         : subscription_writing::outcomeOf(
                                             toUpperAscii(rows[i].iso3Code), TerritoryWriteStatus::notAttempted,
                                             subscription_writing::kStoppedReason, stopCause));
        }
        return result;
    }
};

}  // namespace ferrolin
