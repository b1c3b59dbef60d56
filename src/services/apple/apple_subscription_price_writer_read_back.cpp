/*
 * Checks, after the rows are written, which written prices the store actually lists, and holds the
 * pure helpers the write's requests rely on. readBackWrittenPrices groups the WriteCall's written
 * prices by territory, fetches each territory group's prices in one request, turns the answer into
 * a map with shownPrices and hands each written price to checkReadBack. checkReadBack moves that
 * price's plan line between written, writtenNotConfirmed, unknown and notHeld. The other functions
 * find scheduled future price ids, derive a monthly commitment price, read a minimum start date
 * from an error and build the create body.
 */
#include <exception>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/text.h"
#include "logic/subscription_plan_type.h"
#include "logic/us_pacific_calendar.h"
#include "services/apple/apple_api_exception.h"
#include "services/apple/apple_failure_cause.h"
#include "services/apple/apple_log.h"
#include "services/apple/apple_subscription_price_items.h"
#include "services/apple/apple_subscription_price_points.h"
#include "services/apple/apple_subscription_price_writer.h"
#include "services/apple/apple_subscription_write_call.h"
#include "services/apple/apple_transport.h"
#include "services/apple/json_api_members.h"
#include "services/http/url_path.h"
#include "services/support/task_helpers.h"

// AppleSubscriptionPriceWriter: reading the written prices back, and the rules of its requests.

namespace ferrolin {

QCoro::Task<> AppleSubscriptionPriceWriter::readBackWrittenPrices(WriteCall* call)
{
    if (call->written.empty()) {
        co_return;
    }
    // A write that stopped reports its stop and reads nothing more: what the store answered it
    // took was never shown by a read, so it is taken but not read back.
    if (call->stop) {
        for (const WrittenPrice& price : call->written) {
            TerritoryWriteOutcome* line = call->planLine(price.territory, price.planType);
            if (line != nullptr && line->state == WriteLineState::written) {
                line->state = WriteLineState::writtenNotConfirmed;
                line->reason = "The " + price.planType + " price of " + price.territory + " from " + price.startDay
                    + " was not read back: the write stopped first.";
            }
        }
        co_return;
    }
    // Taken before the first await and checked after each fetch, before the call or the writer's
    // members are used again.
    const Liveness::Token alive = liveness_.token();
    // The prices written in each territory, territories in the order of their first price.
    std::vector<std::string> territories;
    // Pointers into call->written, grouped by territory: written prices (FRA MONTHLY, DEU UPFRONT,
    // FRA UPFRONT) give territories [FRA, DEU] and two prices under FRA.
    std::map<std::string, std::vector<const WrittenPrice*>> writtenIn;
    for (const WrittenPrice& price : call->written) {
        std::vector<const WrittenPrice*>& prices = writtenIn[price.territory];
        if (prices.empty()) {
            territories.push_back(price.territory);
        }
        prices.push_back(&price);
    }
    const std::string path = "/v1/subscriptions/" + pathSegment(call->subscriptionId) + "/prices";
    // One request per group; a failed request affects only its own territories' lines, and the
    // later groups are still read.
    for (const std::vector<std::string>& group : AppleSubscriptionPricePoints::territoryGroups(territories)) {
        AppleCollectionResult read;
        std::exception_ptr error;
        QueryParameters query{{"filter[territory]", join(group, ",")},
                              {"include", "subscriptionPricePoint,territory"},
                              {"fields[subscriptionPrices]", "startDate,planType,territory,subscriptionPricePoint"},
                              {"fields[subscriptionPricePoints]", "customerPrice"},
                              {"fields[territories]", "currency"},
                              {"limit", "200"}};
        // Every error is caught so that a failed read lowers lines to not confirmed instead of
        // ending the read; rethrowIfOwnerDestroyed is the one error let through.
        try {
            read = co_await transport_.fetchCollectionWithIncluded(call->token, path, std::move(query));
        } catch (...) {
            error = std::current_exception();
        }
        alive.check();
        rethrowIfOwnerDestroyed(error);
        // On error the map stays empty, and checkReadBack takes its error branch without looking
        // anything up.
        const std::map<ShownKey, std::optional<double>> shown
            = error ? std::map<ShownKey, std::optional<double>>{} : shownPrices(read);
        for (const std::string& territory : group) {
            for (const WrittenPrice* price : writtenIn[territory]) {
                checkReadBack(call, *price, error, shown);
            }
        }
    }
}

std::map<AppleSubscriptionPriceWriter::ShownKey, std::optional<double>>
AppleSubscriptionPriceWriter::shownPrices(const AppleCollectionResult& read)
{
    const IncludedIndex index = AppleTransport::buildIncludedIndex(read.included);
    std::map<ShownKey, std::optional<double>> shown;
    for (const Json& item : read.data) {
        const Json& attributes = objectOrEmpty(item, "attributes");
        const std::optional<std::string> territory = extractTerritoryIso3FromItem(item, index);
        // A price whose territory cannot be resolved is skipped, so it can never match a written
        // price.
        if (!territory) {
            continue;
        }
        const std::string pointId
            = relatedId(memberObject(memberObject(item, "relationships"), "subscriptionPricePoint"));
        // A point missing from the included resources gives no price, which checkReadBack reports
        // as "missing".
        const Json* point = includedResource(index, "subscriptionPricePoints", pointId);
        // The store lists one price of a plan per day; of several, the last one read counts.
        shown.insert_or_assign(
            ShownKey{*territory, subscriptionPlanType(attributes), subscription_writing::startDayOf(attributes)},
            point == nullptr ? std::nullopt : memberNumber(memberObject(*point, "attributes"), "customerPrice"));
    }
    return shown;
}

void AppleSubscriptionPriceWriter::checkReadBack(WriteCall* call, const WrittenPrice& price,
                                                 const std::exception_ptr& error,
                                                 const std::map<ShownKey, std::optional<double>>& shown)
{
    TerritoryWriteOutcome* line = call->planLine(price.territory, price.planType);
    // A written price with no plan line has nothing to update.
    if (line == nullptr) {
        return;
    }
    const std::string what = price.planType + " price of " + price.territory + " from " + price.startDay;
    // On a failed read, only written and unknown lines change; lines in any other state keep their
    // state and reason.
    if (error) {
        if (line->state == WriteLineState::written) {
            // The store took it; only the read failed: written, not confirmed.
            line->state = WriteLineState::writtenNotConfirmed;
            line->reason = "Could not read the written " + what + " back: " + errorText(error);
            line->cause = appleFailureCause(error);
            logWarning(kAppleLogComponent, *line->reason);
        } else if (line->state == WriteLineState::unknown) {
            // Neither an answer nor a read tells: the line stays unknown.
            line->reason = "The answer to the " + what + " was lost and it could not be read back: " + errorText(error);
            logWarning(kAppleLogComponent, *line->reason);
        }
        return;
    }
    // A match needs the same territory, plan type and start day, so the same price listed from
    // another day counts as missing.
    const auto listed = shown.find(ShownKey{price.territory, price.planType, price.startDay});
    const std::optional<double> found = listed == shown.end() ? std::nullopt : listed->second;
    if (found && subscription_writing::samePrice(*found, price.customerPrice)) {
        // A line already written stays as it is, keeping any reason or note it had.
        if (line->state == WriteLineState::unknown) {
            // The store holds the price whose answer was lost.
            line->state = WriteLineState::written;
            line->reason = std::nullopt;
            line->cause = std::nullopt;
        }
        return;
    }
    const std::string shownText = "App Store Connect shows the " + what + " as "
        + (found ? subscription_writing::priceText(*found) : std::string("missing")) + ", not "
        + subscription_writing::priceText(price.customerPrice) + ".";
    logWarning(kAppleLogComponent, shownText);
    line->reason = shownText;
    // answerLost holds the cause of the lost answer, which becomes the line's cause.
    if (price.answerLost) {
        // Sent with its answer lost, and not held: the store does not hold it, whether or not it
        // ever read the request.
        line->state = WriteLineState::notHeld;
        line->cause = price.answerLost;
        line->note = std::nullopt;
    } else if (line->isWritten()) {
        // The store said it took the price, and its list says otherwise: which holds is not known.
        line->state = WriteLineState::unknown;
        line->note = std::nullopt;
    }
}

AppleSubscriptionPriceWriter::FuturePriceIds
AppleSubscriptionPriceWriter::findFutureSubscriptionPriceIdsByTerritoryAndPlan(const IncludedIndex& index,
                                                                               const std::vector<Json>& items,
                                                                               const DateTime& now)
{
    FuturePriceIds result;
    for (const Json& item : items) {
        const std::string id = trimmedText(item, "id");
        // Items without an id are skipped, because the id is what gets collected.
        if (id.empty()) {
            continue;
        }
        const Json& attributes = objectOrEmpty(item, "attributes");
        // startDate is used when present, effectiveDate otherwise; a start that is neither text
        // nor a number, or does not parse, drops the item.
        const Json* startValue = firstPresent(attributes, {"startDate", "effectiveDate"});
        const std::optional<std::string> startText = startValue != nullptr ? textOrNumber(*startValue) : std::nullopt;
        const std::optional<DateTime> startsAt = startText ? parseUsPacificDate(*startText) : std::nullopt;
        // Strictly after: a price starting exactly at `now` is not counted as future.
        if (!startsAt || !startsAt->isAfter(now)) {
            continue;
        }
        const std::optional<std::string> territory = extractTerritoryIso3FromItem(item, index);
        if (!territory || territory->empty()) {
            continue;
        }
        // Ids are appended in the items' order under the plan type read from the item's
        // attributes.
        result[*territory][subscriptionPlanType(attributes)].push_back(id);
    }
    return result;
}

double AppleSubscriptionPriceWriter::monthlyCommitmentTargetPrice(double monthly, double upfront, double newUpfront)
{
    // Example: monthly 10, upfront 100, newUpfront 120 gives ratio 0.1 and 12, inside the bounds
    // 10 to 15; monthly 5 gives 6, raised to 10; with upfront 0 the ratio is 1/12, giving 10.
    const double ratio = upfront > 0 ? monthly / upfront : 1.0 / 12.0;
    return std::min(std::max(ratio * newUpfront, newUpfront / 12), newUpfront / 8);
}

std::optional<DateTime> AppleSubscriptionPriceWriter::extractMinimumAllowedStartDate(const AppleApiException& error)
{
    // Compiled once and shared by every call; icase lets "Must Be On Or After" match too.
    static const std::regex kPattern(R"(must be on or after (\d{4}-\d{2}-\d{2}))", std::regex::icase);
    // The body comes before the message, so when both name a date, the body's date is used.
    const std::string text = error.body() + "\n" + error.message();
    std::smatch match;
    if (!std::regex_search(text, match, kPattern)) {
        return std::nullopt;
    }
    const std::optional<DateTime> date = DateTime::parse(match[1].str());
    if (!date) {
        return std::nullopt;
    }
    // Rebuilt from year, month and day, so any time in the parsed value is dropped and the result
    // is midnight UTC.
    return DateTime::utc(date->year(), date->month(), date->day());
}

Json AppleSubscriptionPriceWriter::buildSubscriptionPriceCreateBody(
    const std::string& planType, bool preserveCurrentPrice, const std::string& pricePointId,
    const std::string& startDay, const std::string& subscriptionId, const std::string& territory)
{
    Json attributes = Json::object();
    // The day text goes into the request unchanged; no check of its format is made here.
    attributes["startDate"] = startDay;
    attributes["planType"] = planType;
    // Left out when false rather than sent as false.
    if (preserveCurrentPrice) {
        attributes["preserveCurrentPrice"] = true;
    }
    Json relationships = Json::object();
    relationships["subscription"] = toOneRelationship("subscriptions", subscriptionId);
    relationships["subscriptionPricePoint"] = toOneRelationship("subscriptionPricePoints", pricePointId);
    relationships["territory"] = toOneRelationship("territories", territory);
    Json data = Json::object();
    data["type"] = "subscriptionPrices";
    data["attributes"] = std::move(attributes);
    data["relationships"] = std::move(relationships);
    // Wrapped as the "data" member of the request document, the shape the POST to
    // kSubscriptionPricesPath sends.
    return Json{{"data", std::move(data)}};
}

}  // namespace ferrolin
