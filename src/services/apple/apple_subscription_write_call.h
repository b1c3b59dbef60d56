#pragma once

// The state of one subscription price write, shared by the files of AppleSubscriptionPriceWriter;
// no other code includes it.

#include <algorithm>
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
#include "logic/subscription_plan_type.h"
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

inline TerritoryWriteOutcome outcomeOf(std::string territory, WriteLineState state,
                                       std::optional<std::string> reason = std::nullopt,
                                       std::optional<FailureCause> cause = std::nullopt)
{
    return TerritoryWriteOutcome{
        .iso3Code = std::move(territory), .state = state, .reason = std::move(reason), .cause = cause};
}

// Amounts the store lists are decimal texts; the table's are doubles of the same text.
inline bool samePrice(double a, double b)
{
    return std::abs(a - b) < 1e-6;
}

// The day of a "YYYY-MM-DD" text as midnight UTC, the form the write's days take; none for
// another text.
inline std::optional<DateTime> dayOf(const std::string& day)
{
    const std::optional<DateTime> parsed = DateTime::parse(day);
    return parsed ? std::optional(DateTime::utc(parsed->year(), parsed->month(), parsed->day())) : std::nullopt;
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
    std::string planType;  // the plan whose line the read settles
    std::string startDay;  // "YYYY-MM-DD"
    double customerPrice = 0.0;
    // What lost the store's answer to the price (a dropped connection, a time-out); none when the
    // store answered that it took it. Only reading it back tells whether the store holds it.
    std::optional<FailureCause> answerLost{};
};

// One row's outcomes (one per plan it was priced in, else one), the start date in effect when it
// ended and the failure that ends the write after it, if any (a price that could not be sent).
struct AppleSubscriptionPriceWriter::SubscriptionRowUpdateResult {
    std::vector<TerritoryWriteOutcome> outcomes;
    DateTime startDate;
    std::exception_ptr stop{};
};

// A row of a parallel batch: its update, or the failure that ends the write.
struct AppleSubscriptionPriceWriter::BatchSlot {
    std::optional<SubscriptionRowUpdateResult> update;
    std::exception_ptr failure;
};

// A price scheduled before a new one that stays beside it: its price and first day.
struct AppleSubscriptionPriceWriter::KeptPrice {
    std::optional<double> price;
    std::string startDay;  // "YYYY-MM-DD"
};

struct AppleSubscriptionPriceWriter::PlanWrite {
    std::optional<std::string> failure;  // the reason the plan was not written
    std::optional<FailureCause> cause;   // of the failed request
    DateTime start;
    // The plan's new price was taken, but removing its other scheduled prices failed: they stay.
    std::exception_ptr removalFailure{};
    // The earliest scheduled price that stays beside the new one (a removal that failed, or one
    // kept while the new price's answer is not known).
    std::optional<KeptPrice> kept{};
    // The plan's price never reached the store (no connection could be opened), which ends the
    // write: the store is out of reach.
    std::exception_ptr notSent{};
    // The plan's price of the same day was removed to make room for the new one.
    bool sameDayRemoved = false;
    // The plan's price went out but the store's answer was lost: it may hold the price, and its
    // other scheduled prices stay (`kept`) while that is not known.
    std::exception_ptr answerLost{};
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
    std::map<std::string, std::string> futureStartDays;         // price id to "YYYY-MM-DD"
    std::map<std::string, std::optional<double>> futurePrices;  // price id to its customer price
    AppleSubscriptionPricePoints::ByTerritory pricePoints;
    std::vector<WrittenPrice> written;  // prices created, in creation order
    int writtenCount = 0;               // rows the store took a price of so far: what the progress counts
    // By row index: the row's outcomes, one per plan it was priced in; empty while not reached.
    std::vector<std::vector<TerritoryWriteOutcome>> outcomes;
    std::map<std::string, std::vector<std::size_t>> rowsOfTerritory;  // upper-case territory to its row indexes
    std::exception_ptr stop;                                          // the failure that ended the write

    void progress(std::optional<std::string> territory) const
    {
        if (onProgress) {
            onProgress(writtenCount, total, std::move(territory));
        }
    }

    // Rows that were not attempted are neither counted nor reported. Only a row the store took a
    // price of is reported as written: one it refused, or that never reached it while it was
    // away, must not show as done to whoever follows the progress.
    void record(std::size_t rowIndex, const SubscriptionRowUpdateResult& update)
    {
        outcomes[rowIndex] = update.outcomes;
        const auto isWritten = [](const TerritoryWriteOutcome& outcome) { return outcome.isWritten(); };
        const bool attempted = std::ranges::any_of(update.outcomes, [](const TerritoryWriteOutcome& outcome) {
            return outcome.state != WriteLineState::notAttempted;
        });
        if (!attempted || update.outcomes.empty()) {
            return;
        }
        if (update.startDate > start) {
            start = update.startDate;
        }
        if (std::ranges::any_of(update.outcomes, isWritten)) {
            ++writtenCount;
            progress(update.outcomes.front().iso3Code);
        }
    }

    // The line of the territory's plan, null when none was recorded.
    [[nodiscard]] TerritoryWriteOutcome* planLine(const std::string& territory, const std::string& planType)
    {
        for (const std::size_t row : rowsOf(territory)) {
            for (TerritoryWriteOutcome& outcome : outcomes[row]) {
                if (outcome.planType == planType) {
                    return &outcome;
                }
            }
        }
        return nullptr;
    }

    // The rows of the territory, found without walking every row: a write of every territory
    // reads each back, so a walk per territory would grow with the square of their number.
    [[nodiscard]] const std::vector<std::size_t>& rowsOf(const std::string& territory) const
    {
        static const std::vector<std::size_t> kNone;
        const auto found = rowsOfTerritory.find(territory);
        return found == rowsOfTerritory.end() ? kNone : found->second;
    }

    // Every line's outcome in row order; rows without one were never reached, and carry the cause
    // of the failure that stopped the write before them. A line names its plan where the
    // territory is priced in two, or in the MONTHLY plan alone (whose prices are not the row's); a
    // territory priced in its UPFRONT plan alone has one line, as any other product's territory.
    [[nodiscard]] std::vector<TerritoryWriteOutcome> finalOutcomes(const std::vector<TerritoryPricing>& rows) const
    {
        const std::optional<FailureCause> stopCause = stop ? std::optional(appleFailureCause(stop)) : std::nullopt;
        std::vector<TerritoryWriteOutcome> result;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (outcomes[i].empty()) {
                result.push_back(subscription_writing::outcomeOf(toUpperAscii(rows[i].iso3Code),
                                                                 WriteLineState::notAttempted,
                                                                 subscription_writing::kStoppedReason, stopCause));
            }
            const bool onePlan = outcomes[i].size() == 1;
            for (TerritoryWriteOutcome line : outcomes[i]) {
                if (onePlan && line.planType != std::string(kMonthlyPlanType)) {
                    line.planType.reset();
                }
                result.push_back(std::move(line));
            }
        }
        return result;
    }
};

}  // namespace ferrolin
