/*
 * Reads App Store price-point ladders through AppleTransport using GET requests only. findProducts
 * settles the subscription and in-app purchase ids, either checking the ones given or taking the
 * first found in the account's apps. exportLadders then reads every territory's currency once and
 * starts up to kConcurrentReads readInTurn coroutines that share one Run, each repeatedly taking
 * the next read and calling readTerritory. When all readers have ended, the per-territory outcomes
 * are gathered into ExportedAppleLadders, or one error names every territory that failed. Each
 * coroutine takes a Liveness token and checks it after every await, so none carries on once the
 * exporter is gone.
 */
#include "services/apple/apple_ladder_exporter.h"

#include <exception>
#include <map>
#include <utility>

#include "foundation/json.h"
#include "foundation/text.h"
#include "services/apple/apple_transport.h"
#include "services/apple/json_api_members.h"
#include "services/http/url_path.h"

namespace ferrolin {
namespace {

// These point type names form the fields[...] query key in readTerritory.
constexpr const char* kSubscriptionPointType = "subscriptionPricePoints";
constexpr const char* kInAppPurchasePointType = "inAppPurchasePricePoints";

// Every territory with its currency, in one page.
QueryParameters territoryCurrencyQuery()
{
    // Each resource's id is the territory code that readInTurn looks up in Run::currencies.
    return {{"fields[territories]", "currency"}, {"limit", "200"}};
}

// The first listed resource with an id.
std::optional<std::string> firstId(const std::vector<Json>& resources)
{
    // Resources without an id are skipped. An empty list, or one where no resource has an id,
    // gives nullopt.
    for (const Json& resource : resources) {
        if (std::string id = memberText(resource, "id"); !id.empty()) {
            return id;
        }
    }
    return std::nullopt;
}

}  // namespace

// The state of one export, shared by its readers between awaits on the event thread.
struct AppleLadderExporter::Run {
    std::string token;
    AppleLadderProducts products;
    std::vector<AppStoreTerritory> territories;
    Progress progress;
    Cancelled cancelled;
    // Territory id to the currency App Store Connect names for it.
    std::map<std::string, std::string> currencies;
    // Per territory: the outcome of the subscription's and of the in-app purchase's read.
    std::vector<std::pair<ExportedTerritoryLadder, ExportedTerritoryLadder>> outcomes;
    // Starts at 2 for each territory. The read that brings it to zero reports that territory's
    // progress.
    std::vector<int> readsLeft;
    // The next read to hand out: read r belongs to territory r / 2, where an even r is the
    // subscription and an odd r is the in-app purchase.
    std::size_t nextRead = 0;
    // Counts whole territories finished, which is the "done" value passed to Progress.
    std::size_t territoriesDone = 0;
};

AppleLadderExporter::AppleLadderExporter(AppleTransport& transport)
    : transport_(transport)
{ }

QCoro::Task<AppleLadderProducts> AppleLadderExporter::findProducts(std::string token,
                                                                   std::optional<std::string> subscriptionId,
                                                                   std::optional<std::string> inAppPurchaseId)
{
    const Liveness::Token alive = liveness_.token();
    if (subscriptionId) {
        // The answer is discarded. The request only confirms that the id exists, and a failure
        // propagates to the caller.
        co_await transport_.getJson(token, "/v1/subscriptions/" + pathSegment(*subscriptionId));
        alive.check();
    }
    if (inAppPurchaseId) {
        co_await transport_.getJson(token, "/v2/inAppPurchases/" + pathSegment(*inAppPurchaseId));
        alive.check();
    }
    // Apps are listed only when an id is missing. A given id is never replaced, and the search
    // stops at the first app that completes both ids, so the two products may come from different
    // apps.
    if (!subscriptionId || !inAppPurchaseId) {
        const std::vector<Json> apps = co_await transport_.fetchCollection(token, "/v1/apps", pageOf200());
        alive.check();
        for (const Json& app : apps) {
            const std::string appId = memberText(app, "id");
            if (appId.empty()) {
                continue;
            }
            if (!subscriptionId) {
                subscriptionId = co_await firstSubscriptionOf(token, appId);
                alive.check();
            }
            if (!inAppPurchaseId) {
                inAppPurchaseId = co_await firstInAppPurchaseOf(token, appId);
                alive.check();
            }
            if (subscriptionId && inAppPurchaseId) {
                break;
            }
        }
    }
    if (!subscriptionId) {
        throw LadderExportError("No auto-renewable subscription was found in the account's apps; name one with "
                                "--subscription-id.");
    }
    if (!inAppPurchaseId) {
        throw LadderExportError("No in-app purchase was found in the account's apps; name one with "
                                "--in-app-purchase-id.");
    }
    co_return AppleLadderProducts{.subscriptionId = *subscriptionId, .inAppPurchaseId = *inAppPurchaseId};
}

QCoro::Task<std::optional<std::string>> AppleLadderExporter::firstSubscriptionOf(std::string token, std::string appId)
{
    const Liveness::Token alive = liveness_.token();
    // Groups are tried in listed order. A group with no subscription that has an id is passed
    // over, and the first subscription found wins.
    const std::vector<Json> groups = co_await transport_.fetchCollection(
        token, "/v1/apps/" + pathSegment(appId) + "/subscriptionGroups", pageOf200());
    alive.check();
    for (const Json& group : groups) {
        const std::string groupId = memberText(group, "id");
        if (groupId.empty()) {
            continue;
        }
        const std::vector<Json> subscriptions = co_await transport_.fetchCollection(
            token, "/v1/subscriptionGroups/" + pathSegment(groupId) + "/subscriptions", pageOf200());
        alive.check();
        if (std::optional<std::string> id = firstId(subscriptions)) {
            co_return id;
        }
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<std::string>> AppleLadderExporter::firstInAppPurchaseOf(std::string token, std::string appId)
{
    const Liveness::Token alive = liveness_.token();
    const std::vector<Json> purchases = co_await transport_.fetchCollection(
        token, "/v1/apps/" + pathSegment(appId) + "/inAppPurchasesV2", pageOf200());
    alive.check();
    co_return firstId(purchases);
}

QCoro::Task<ExportedAppleLadders> AppleLadderExporter::exportLadders(std::string token, AppleLadderProducts products,
                                                                     std::vector<AppStoreTerritory> territories,
                                                                     Progress progress, Cancelled cancelled)
{
    const Liveness::Token alive = liveness_.token();
    // An empty list fails before any request is made.
    if (territories.empty()) {
        throw LadderExportError("The territory list is empty; no ladder was written.");
    }
    Run run{.token = std::move(token),
            .products = std::move(products),
            .territories = std::move(territories),
            .progress = std::move(progress),
            .cancelled = std::move(cancelled),
            .currencies = {},
            .outcomes = {},
            .readsLeft = {},
            .nextRead = 0,
            .territoriesDone = 0};
    // One read for the currency of every territory, instead of one included with each territory's points.
    const std::vector<Json> currencies
        = co_await transport_.fetchCollection(run.token, "/v1/territories", territoryCurrencyQuery());
    alive.check();
    for (const Json& resource : currencies) {
        if (std::string currency = memberText(memberObject(resource, "attributes"), "currency"); !currency.empty()) {
            run.currencies.insert_or_assign(memberText(resource, "id"), std::move(currency));
        }
    }
    // Both vectors are sized before any reader starts, because readers index them by territory.
    run.outcomes.resize(run.territories.size());
    run.readsLeft.assign(run.territories.size(), 2);
    std::vector<QCoro::Task<>> readers;
    // The number of readers is min(kConcurrentReads, 2 × territories). For example, 3 territories
    // give 6 reads and so 6 readers, while 175 territories give 8 readers.
    for (std::size_t i = 0; i < kConcurrentReads && i < 2 * run.territories.size(); ++i) {
        readers.push_back(readInTurn(&run));
    }
    // Readers hold a pointer into this frame's Run, so every reader must end before run goes out
    // of scope.
    co_await whenAll(std::move(readers));
    alive.check();
    // Cancellation is judged only once the reads in flight have ended, and any outcomes already
    // read are discarded.
    if (run.cancelled && run.cancelled()) {
        throw LadderExportCancelled("The price-point read was cancelled; no ladder was written.");
    }

    ExportedAppleLadders ladders;
    ladders.subscription.reserve(run.territories.size());
    ladders.nonRenewing.reserve(run.territories.size());
    std::vector<std::string> problems;
    // A territory contributes to both lists or to neither, which keeps the two ladder files
    // aligned territory by territory. A failure adds an entry such as "DEU (subscription price
    // points: reads failed: …)".
    for (std::size_t i = 0; i < run.territories.size(); ++i) {
        auto& [subscription, inAppPurchase] = run.outcomes[i];
        std::vector<std::string> reasons;
        if (!subscription.ladder) {
            reasons.push_back("subscription price points: " + subscription.problem);
        }
        if (!inAppPurchase.ladder) {
            reasons.push_back("in-app purchase price points: " + inAppPurchase.problem);
        }
        if (!reasons.empty()) {
            problems.push_back(run.territories[i].code + " (" + join(reasons, "; ") + ")");
            continue;
        }
        ladders.subscription.push_back(std::move(*subscription.ladder));
        ladders.nonRenewing.push_back(std::move(*inAppPurchase.ladder));
    }
    if (!problems.empty()) {
        throw LadderExportError(std::to_string(problems.size()) + " of " + std::to_string(run.territories.size())
                                + " territories have no usable price points; no ladder was written: "
                                + join(problems, ", "));
    }
    co_return ladders;
}

QCoro::Task<> AppleLadderExporter::readInTurn(Run* run)
{
    const Liveness::Token alive = liveness_.token();
    // Reads alternate between the products territory by territory, so territories end in order.
    while (run->nextRead < 2 * run->territories.size() && !(run->cancelled && run->cancelled())) {
        // No await separates reading nextRead from incrementing it, so two readers on the event
        // thread never take the same read. For example, read 5 goes to territory 2's in-app
        // purchase.
        const std::size_t read = run->nextRead++;
        const std::size_t index = read / 2;
        const bool subscription = read % 2 == 0;
        const AppStoreTerritory& territory = run->territories[index];
        ExportedTerritoryLadder outcome;
        std::exception_ptr failure;
        try {
            const std::string path = subscription
                ? "/v1/subscriptions/" + pathSegment(run->products.subscriptionId) + "/pricePoints"
                : "/v2/inAppPurchases/" + pathSegment(run->products.inAppPurchaseId) + "/pricePoints";
            ListedTerritoryLadder listed = co_await readTerritory(
                run->token, path, subscription ? kSubscriptionPointType : kInAppPurchasePointType, territory.code);
            alive.check();
            // The currency read once in exportLadders replaces whatever listed holds. A territory
            // missing from the map keeps listed's own value.
            if (const auto currency = run->currencies.find(territory.code); currency != run->currencies.end()) {
                listed.currency = currency->second;
            }
            // exportedTerritoryLadder may return a problem in place of a ladder, and exportLadders
            // then reports that territory.
            outcome = exportedTerritoryLadder(territory, listed);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // Destruction of the exporter escapes instead of being recorded. Any other failure
            // becomes this territory's problem text, so the remaining reads go on.
            rethrowIfOwnerDestroyed(failure);
            alive.check();
            outcome = ExportedTerritoryLadder{.ladder = std::nullopt, .problem = "reads failed: " + errorText(failure)};
        }
        (subscription ? run->outcomes[index].first : run->outcomes[index].second) = std::move(outcome);
        // Progress fires only when both of a territory's reads have ended, whichever of the two
        // finished last.
        if (--run->readsLeft[index] == 0 && run->progress) {
            run->progress(++run->territoriesDone, run->territories.size(), territory.code);
        }
    }
}

QCoro::Task<ListedTerritoryLadder> AppleLadderExporter::readTerritory(std::string token, std::string path,
                                                                      std::string pointType, std::string territory)
{
    const Liveness::Token alive = liveness_.token();
    // Only the price: the territory is the filter's, and each id names it again.
    QueryParameters query{{"filter[territory]", territory},
                          {"fields[" + pointType + "]", "customerPrice"},
                          {"limit", std::to_string(kPricePointPageLimit)}};
    const AppleCollectionResult result
        = co_await transport_.fetchCollectionWithIncluded(std::move(token), std::move(path), std::move(query));
    alive.check();
    ListedTerritoryLadder listed;
    listed.points.reserve(result.data.size());
    // Each listed point keeps its id and the customerPrice from its attributes, in the order they
    // were listed.
    for (const Json& point : result.data) {
        listed.points.push_back(
            ListedPricePoint{.id = memberText(point, "id"),
                             .customerPrice = memberNumber(memberObject(point, "attributes"), "customerPrice")});
    }
    co_return listed;
}

}  // namespace ferrolin
