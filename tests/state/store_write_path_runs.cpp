/*
 * Sets up and runs each cell of the store-write table against the rig's fake stores. prepare picks
 * the product and runs whatever earlier write a revert or rollback starts from. It records each
 * line's from and to price, builds the editor's review or the workspace's bulk items against store
 * prices read at that point, then has the rig settle and forget. answerAs then programs the fake
 * servers or their bridges to refuse, fail, drop or delay requests, and write (or
 * startEditorWrite) runs the path through the editor or the bulk workspace. The order matters:
 * answers set before prepare would also meet the earlier writes prepare sends.
 */
#include "state/store_write_path_runs.h"

#include <array>
#include <memory>
#include <set>
#include <utility>

#include "data/local_db/local_database_api.h"
#include "fakes/fake_introductory_offer_terms.h"
#include "fakes/static_price_point_asset.h"
#include "fakes/task_test_support.h"
#include "foundation/json.h"
#include "foundation/text_form.h"
#include "logic/pricing_editor/editor_review_set.h"
#include "logic/product_write_operation.h"
#include "models/audit_log_entry.h"
#include "models/bulk_pricing_preview.h"
#include "models/pricing_entity_key.h"
#include "services/apple/apple_client.h"
#include "services/apple/apple_upcoming_price_change.h"
#include "state/app_scope.h"

namespace ferrolin::store_write_paths {

namespace {

// App Store endpoints the fakes are told to refuse or cut off: in-app purchase price schedules,
// introductory offers and subscription prices.
constexpr const char* kSchedulesPath = "/v1/inAppPurchasePriceSchedules";
constexpr const char* kOffersPath = "/v1/subscriptionIntroductoryOffers";
constexpr const char* kPricesPath = "/v1/subscriptionPrices";

// A line's price: `pick` of its territory's prices.
using PricePick = double (*)(const TerritoryPrices&);
// Each pick reads one of a territory's four prices, so prepare can choose by pointer which price
// each side of a line uses.
double beforePrice(const TerritoryPrices& prices)
{
    return prices.before;
}
double afterPrice(const TerritoryPrices& prices)
{
    return prices.after;
}
double scheduledPrice(const TerritoryPrices& prices)
{
    return prices.scheduled;
}
double offerPrice(const TerritoryPrices& prices)
{
    return prices.offer;
}

// Every territory from one of its prices to another, in its currency, as a review holds the rows.
std::vector<TerritoryPricing> reviewRows(PricePick from, PricePick to)
{
    // The point ids are always "old" and "new", so only the customer prices tell rows apart;
    // country code and currency are both derived from the alpha-3 code.
    std::vector<TerritoryPricing> rows;
    for (const TerritoryPrices& prices : kPrices) {
        rows.push_back(TerritoryPricing{.countryCode = alpha2(prices.iso3),
                                        .iso3Code = prices.iso3,
                                        .currencyCode = currencyOf(prices.iso3),
                                        .oldPricePoint = ApplePricePoint{.id = "old", .customerPrice = from(prices)},
                                        .newPricePoint = ApplePricePoint{.id = "new", .customerPrice = to(prices)}});
    }
    return rows;
}

// A product of a bulk preview, priced against the store's prices as they are now.
BulkPricingPreviewItem bulkItem(StoreWriteRig& rig, const PricingEntity& product, std::vector<TerritoryPricing> rows)
{
    BulkPricingPreviewItem item;
    item.entity = product;
    // A product with no store product id is drafted under its name; the requested and used US base
    // both take the US before price.
    item.draft.productId = product.storeProductId.value_or(product.name);
    item.draft.productName = product.name;
    item.draft.strategy = "ppp";
    // The store's prices are read now, so a bulk item built after an earlier write sees what that
    // write left.
    item.storePrices = rig.storePrices(product);
    item.rows = std::move(rows);
    item.requestedUsBasePrice = kUnitedStates.before;
    item.usedUsBasePrice = kUnitedStates.before;
    return item;
}

void applyInBulk(StoreWriteRig& rig, std::vector<BulkPricingPreviewItem> items)
{
    // The first settle lets the workspace take the preview before it is applied; the second lets
    // the work the apply queued run out.
    rig.bulk().setPreview(std::make_shared<BulkPricingPreview>(BulkPricingPreview{.items = std::move(items)}));
    rig.settle();
    waitFor(rig.bulk().applyPreview());
    rig.settle();
}

// Each territory's points as the editor holds them: the subscription's ladder, or the
// purchase's three points. The ids are the editor's own; the store's are found by price.
std::map<std::string, std::vector<ApplePricePoint>> editorLadders(const PricingEntity& product)
{
    std::map<std::string, std::vector<ApplePricePoint>> ladders;
    for (const TerritoryPrices& prices : kPrices) {
        // A purchase's points are its own before, after and scheduled prices, so any of them can
        // be chosen by id; a subscription instead gets the standard ladder in every territory.
        std::vector<double> points{prices.before, prices.after, prices.scheduled};
        if (product.type == EntityType::subscription) {
            points = standardSubscriptionLadder();
        }
        for (const double price : points) {
            // Ids take the form "ladder-<ISO3>-<price text>", the same form editorReview and
            // offerRequest build to choose a point.
            ladders[prices.iso3].push_back(
                ApplePricePoint{.id = "ladder-" + prices.iso3 + "-" + textFormValue(price), .customerPrice = price});
        }
    }
    return ladders;
}

// The review the editor's own model builds when the user sets each territory's new price by hand
// (a point of its ladder on the App Store, a typed price on Google Play), against the store's
// prices read just before: the set the sheet shows and the requests confirming it sends.
EditorReview editorReview(StoreWriteRig& rig, const PricingEntity& product, PricePick to, bool preserve,
                          const std::vector<StorePrice>& storePrices, DateTime start = DateTime::utc(2025, 6, 2))
{
    const std::map<std::string, std::vector<ApplePricePoint>> ladders = editorLadders(product);
    std::map<std::string, std::string> chosen;
    for (const TerritoryPrices& prices : kPrices) {
        // Google Play takes the typed price text; the App Store takes the ladder id built as
        // editorLadders builds it, which names a point only when the target price is among that
        // territory's points.
        chosen[prices.iso3] = product.platform == StorePlatform::google
            ? textFormValue(to(prices))
            : "ladder-" + prices.iso3 + "-" + textFormValue(to(prices));
    }
    // A price the store has scheduled from an earlier write is no change to make: the editor
    // reviews against each territory's latest scheduled up-front price.
    std::map<std::string, double> scheduled;
    if (product.platform == StorePlatform::apple) {
        std::map<std::string, DateTime> latest;
        // Only up-front changes count, a change without a plan type counting as one; per territory
        // the latest effective date wins, and because the test is "not before", an equal date
        // later in the list replaces the earlier one. Example: two up-front FRA changes listed
        // later-dated first still leave scheduled[FRA] at the later one's price.
        for (const AppleUpcomingPriceChange& change :
             waitFor(rig.scope().appleClientProvider().fetchUpcomingPriceChanges(product))) {
            const std::string iso3 = change.territoryCode;
            if (change.planType.value_or(kUpfront) == kUpfront
                && (!latest.contains(iso3) || !change.effectiveDate.isBefore(latest.at(iso3)))) {
                latest[iso3] = change.effectiveDate;
                scheduled[iso3] = change.newPrice;
            }
        }
    }
    return buildEditorReview(EditorReviewSetInput{
        .entity = product,
        .entityKey = pricingEntityKey(product),
        .strategyKey = "ppp",
        .ladders = &ladders,
        .manualOverrides = std::move(chosen),
        .storePrices = storePrices,
        .startDate = product.platform == StorePlatform::apple ? std::optional(start) : std::nullopt,
        .preserveCurrentPrices = preserve,
        .now = rig.scope().clock().now(),
        .scheduledPrices = std::move(scheduled)});
}

QCoro::Task<bool> startInEditor(StoreWriteRig& rig, const PricingEntity& product, const EditorReview& review,
                                const std::vector<StorePrice>& storePrices)
{
    // The operation id joins the product's price-update id and the review set's id with "::", so
    // each review's write gets an id of its own.
    StoreWriteRequest request{.entity = product,
                              .changeSetId = review.set.id,
                              .strategyLabel = "PPP",
                              .operationId = priceUpdateOperationId(product) + "::" + review.set.id,
                              .write = review.write,
                              .storePrices = storePrices};
    // The platform alone picks the editor's Google Play or App Store write; both report through
    // the rig's sink.
    return product.platform == StorePlatform::google ? rig.editor().updateGooglePrices(std::move(request), rig.sink())
                                                     : rig.editor().updateApplePrices(std::move(request), rig.sink());
}

void writeInEditor(StoreWriteRig& rig, const PricingEntity& product, const EditorReview& review,
                   const std::vector<StorePrice>& storePrices)
{
    // Only the write's end is awaited; its success flag is dropped, and settling then runs what it
    // queued.
    static_cast<void>(waitFor(startInEditor(rig, product, review, storePrices)));
    rig.settle();
}

// An up-front offer for a month in every territory at its offer price, chosen on the editor's ladder
// (whose point ids are the editor's own, not the subscription's).
AppleIntroOfferWriteRequest offerRequest(StoreWriteRig& rig)
{
    // The offer is made for the rig's subscription, with the US before price as its base.
    AppleIntroOfferWriteRequest request{.entity = rig.subscription,
                                        .basePriceUsd = kUnitedStates.before,
                                        .introConfiguration = {.offerMode = "PAY_UP_FRONT",
                                                               .duration = "ONE_MONTH",
                                                               .numberOfPeriods = 1,
                                                               .targetSubscriptionPlanType = "UPFRONT",
                                                               .startDate = std::nullopt,
                                                               .endDate = std::nullopt},
                                        .strategyLabel = "PPP"};
    // The subscription's existing offers are read from the store before the request is sent.
    request.planOffers = waitFor(rig.scope().appleClientProvider().fetchIntroductoryOffers(rig.subscription));
    for (const std::string& territory : kTerritories) {
        for (const double price : standardSubscriptionLadder()) {
            const std::string id = "ladder-" + territory + "-" + textFormValue(price);
            request.ladders[territory].push_back(ApplePricePoint{.id = id, .customerPrice = price});
            // A territory gets an override only where a ladder point equals its offer price
            // exactly; with no such point it gets no chosen offer price.
            if (price == pricesOf(territory).offer) {
                request.introOverrides[territory] = id;
            }
        }
        // Territory names are the alpha-3 codes themselves.
        request.territoryNames[territory] = territory;
        request.territoryCurrencies[territory] = currencyOf(territory);
    }
    return request;
}

// The store refuses the territories' new prices, each in the way its API refuses one.
void refuse(Path path, const std::set<std::string>& territories, StoreWriteRig& rig)
{
    // Google Play refuses by region, so each territory is turned into its alpha-2 code.
    if (isGoogle(path)) {
        for (const std::string& territory : territories) {
            rig.googlePlay().refuseRegionPrice(alpha2(territory));
        }
        return;
    }
    switch (path) {
    case Path::editorSubscription:
    case Path::bulkApple:
        // Subscription prices are refused per territory, and for the UPFRONT plan only.
        for (const std::string& territory : territories) {
            rig.subscriptionPrices().refuseNextPrices(territory, "UPFRONT");
        }
        return;
    // One 409 entity error answers the schedule's next POST, naming the alphabetically first
    // territory of the set, since a std::set keeps its strings sorted.
    case Path::editorPurchase:
    case Path::editorRevertPurchase:
    case Path::bulkRevertPurchase:
        // One schedule carries every territory: a price refused in one refuses the schedule.
        rig.appStore().enqueue("POST", kSchedulesPath,
                               ascEntityError(409, "ENTITY_ERROR.ATTRIBUTE.INVALID",
                                              "The price is not valid in " + *territories.begin() + ".",
                                              "/included/0/relationships/inAppPurchasePricePoint"));
        return;
    case Path::editorRevert:
    case Path::bulkRevertApple:
        // The deleter tries every DELETE three times.
        for (const std::string& territory : territories) {
            rig.appStore().failNext("DELETE", std::string(kPricesPath) + "/scheduled-" + territory, 409, 3);
        }
        return;
    case Path::introductoryOffers:
        // Only offer POSTs whose body links a territory of the set are answered 409, so the other
        // territories' offers can be taken.
        rig.appStore().route(
            "POST", kOffersPath, [](const FakeAscRequest&) { return FakeAppStoreConnect::storeErrorResponse(409); },
            [territories](const FakeAscRequest& request) {
                const Json body = request.jsonBody();
                return territories.contains(
                    ascRelatedId(body.at("data").value("relationships", Json::object()), "territory"));
            });
        return;
    default:
        return;
    }
}

// The server goes away once the path's first write request was answered.
void goAway(Path path, StoreWriteRig& rig)
{
    if (isGoogle(path)) {
        // One PATCH carries every region: Google takes it, and its answer is lost with the server.
        rig.googleBridge().goAwayAt("PATCH", "/androidpublisher/", 1, false);
        return;
    }
    switch (path) {
    case Path::editorSubscription:
    case Path::bulkApple:
        // The subscription's prices are posted one territory at a time, so the server goes once
        // the first territory's answer has come.
        rig.appleBridge().goAwayAt("POST", kPricesPath);
        return;
    case Path::editorPurchase:
    case Path::editorRevertPurchase:
    case Path::bulkRevertPurchase:
        rig.appleBridge().goAwayAt("POST", kSchedulesPath);
        return;
    // The GET count marks the writer's read: the second for the bulk revert, after the workspace's
    // own read, and the first for the editor's.
    case Path::editorRevert:
    case Path::bulkRevertApple:
        // The deletions go out together: the server goes between the writer's read of what is
        // scheduled and the deletions, so that none of them finds it. The workspace reads the
        // scheduled prices once before, to offer the revert.
        rig.appleBridge().goAwayAt("GET", "/v1/subscriptions/" + *rig.subscription.storeResourceId + "/prices",
                                   path == Path::bulkRevertApple ? 2 : 1);
        return;
    case Path::introductoryOffers:
        rig.appleBridge().goAwayAt("POST", kOffersPath);
        return;
    default:
        return;
    }
}

}  // namespace

// Each name is looked up by the enum's value, so a new Path needs its name at the same position;
// at() throws std::out_of_range for a value past the array.
const char* pathName(Path path)
{
    // In the order of Path.
    static constexpr std::array kNames{
        "EditorSubscription",    "EditorInAppPurchase",       "EditorGooglePlay",
        "EditorRevertScheduled", "EditorRevertInAppPurchase", "IntroductoryOffers",
        "BulkApplyAppStore",     "BulkApplyGooglePlay",       "BulkApplyTwoGooglePlayProducts",
        "BulkRevertAppStore",    "BulkRevertGooglePlay",      "BulkRevertInAppPurchase",
        "RollbackFromHistory"};
    return kNames.at(static_cast<std::size_t>(path));
}

// Same rule as pathName: fourteen names for Answer's fourteen values, in the same order.
const char* answerName(Answer answer)
{
    // In the order of Answer.
    static constexpr std::array kNames{"TakesAll",
                                       "TakesPart",
                                       "RefusesAll",
                                       "GoesAwayMidWay",
                                       "ScheduledRemovalFails",
                                       "SecondPlanRefused",
                                       "SecondPlanMissingOnReadBack",
                                       "OneProductRefused",
                                       "FirstReadRateLimited",
                                       "CutOffMidWay",
                                       "AnswerLostReadFails",
                                       "ResetAfterSending",
                                       "TimesOut",
                                       "ResetThenReadBack"};
    return kNames.at(static_cast<std::size_t>(answer));
}

// The rollback counts as a Google Play path, since it rolls back a recorded Google Play write.
bool isGoogle(Path path)
{
    return path == Path::editorGoogle || path == Path::bulkGoogle || path == Path::bulkGoogleTwoProducts
        || path == Path::bulkRevertGoogle || path == Path::rollback;
}

bool isBulk(Path path)
{
    return path == Path::bulkApple || path == Path::bulkGoogle || path == Path::bulkGoogleTwoProducts
        || path == Path::bulkRevertApple || path == Path::bulkRevertGoogle || path == Path::bulkRevertPurchase;
}

// Plans split lines only for an App Store subscription's prices; offers and every other product
// put all lines under an empty plan. Example: key("DEU", kMonthly) is {"DEU", kMonthly} on the
// subscription but {"DEU", ""} on the purchase, and key("DEU") on the subscription is {"DEU",
// kUpfront}.
LineKey Review::key(const std::string& territory, const std::optional<std::string>& plan) const
{
    const bool plans = product.platform == StorePlatform::apple && product.type == EntityType::subscription && !offers;
    return {territory, plans ? plan.value_or(kUpfront) : std::string()};
}

bool needsFrontDoors(Answer answer)
{
    return answer == Answer::resetAfterSending || answer == Answer::resetThenReadBack;
}

Review prepare(Path path, Answer answer, StoreWriteRig& rig)
{
    // Every path starts on the App Store subscription, read on the start day; Google Play paths
    // switch to the Play subscription, and later cases may switch again.
    Review review{.product = rig.subscription, .heldOn = kStartDay};
    if (isGoogle(path)) {
        review.product = rig.play;
    }
    // Each territory's line from one of its prices to another: a price moving the wrong way, to
    // the wrong territory or plan, meets a price of its own.
    PricePick from = beforePrice;
    // By default each line goes from its before price to its after price; the cases below change
    // the picks.
    PricePick to = afterPrice;
    bool fromNone = false;
    switch (path) {
    case Path::editorSubscription:
    case Path::bulkApple:
        if (answer == Answer::scheduledKept) {
            // The write then has scheduled prices to remove, and answerAs makes FRA's removal
            // fail.
            rig.scheduleSubscriptionPrices();
        }
        if (answer == Answer::monthlyRefused || answer == Answer::monthlyMissing) {
            // A MONTHLY plan in DEU gives the write a second plan to refuse or hide.
            rig.addMonthlyPlan("DEU");
        }
        // The editor keeps existing subscribers on their prices by default; the workspace does
        // not. Either way the request carries what the review says.
        review.preserve = path == Path::editorSubscription;
        break;
    case Path::editorPurchase:
        review.product = rig.purchase;
        break;
    case Path::editorRevertPurchase:
    case Path::bulkRevertPurchase: {
        // Prices scheduled from kScheduledDay by an earlier write of the editor.
        review.product = rig.purchase;
        const std::vector<StorePrice> storePrices = rig.storePrices(rig.purchase);
        // The earlier editor write schedules each territory's scheduled price against prices read
        // now; the revert then goes from those back to before.
        writeInEditor(rig, rig.purchase,
                      editorReview(rig, rig.purchase, scheduledPrice, false, storePrices, DateTime::utc(2025, 7, 1)),
                      storePrices);
        from = scheduledPrice;
        to = beforePrice;
        review.heldOn = kScheduledDay;
        break;
    }
    case Path::editorRevert:
    case Path::bulkRevertApple:
        // The revert needs prices scheduled on the store to remove.
        rig.scheduleSubscriptionPrices();
        from = scheduledPrice;
        to = beforePrice;
        review.heldOn = kScheduledDay;
        break;
    case Path::introductoryOffers:
        // An introductory offer has no earlier price, so its lines go from none to the offer
        // price.
        fromNone = true;
        to = offerPrice;
        review.offers = true;
        review.offerRequest = offerRequest(rig);
        break;
    case Path::bulkRevertGoogle:
        // The revert puts back what the newest recorded bulk write of the product replaced.
        applyInBulk(rig, {bulkItem(rig, rig.play, reviewRows(beforePrice, afterPrice))});
        from = afterPrice;
        to = beforePrice;
        break;
    case Path::rollback: {
        // The rollback is offered from the history's entry of an editor write.
        const std::vector<StorePrice> storePrices = rig.storePrices(rig.play);
        // The editor write to the after prices is recorded in the history; the newest entry's
        // changes become the rollback's lines, and an empty history leaves none.
        writeInEditor(rig, rig.play, editorReview(rig, rig.play, afterPrice, false, storePrices), storePrices);
        if (const std::vector<AuditLogEntry> entries = rig.scope().databaseProvider().loadAuditLogs(1);
            !entries.empty()) {
            review.recorded = entries.front().changes;
        }
        from = afterPrice;
        to = beforePrice;
        break;
    }
    case Path::editorGoogle:
    case Path::bulkGoogle:
    case Path::bulkGoogleTwoProducts:
        break;
    }
    // Every territory gets one line under its UPFRONT or only plan.
    for (const TerritoryPrices& prices : kPrices) {
        review.from[review.key(prices.iso3)] = fromNone ? std::nullopt : std::optional(from(prices));
        review.to[review.key(prices.iso3)] = to(prices);
    }
    if (answer == Answer::monthlyRefused || answer == Answer::monthlyMissing) {
        // DEU's MONTHLY line has prices of its own, so a mix-up with its UPFRONT line would show.
        review.from[review.key("DEU", kMonthly)] = kMonthlyBefore;
        review.to[review.key("DEU", kMonthly)] = kMonthlyAfter;
    }
    // An offer's rows go from the offer price to itself and then lose their old points, so the
    // workspace rows show no earlier price.
    review.rows = reviewRows(fromNone ? to : from, to);
    if (fromNone) {
        for (TerritoryPricing& row : review.rows) {
            row.oldPricePoint.reset();
        }
    }
    // Offers write no prices, so no store prices are read for them.
    if (path != Path::introductoryOffers) {
        review.storePrices = rig.storePrices(review.product);
    }
    if (path == Path::editorSubscription || path == Path::editorPurchase || path == Path::editorGoogle) {
        // Only the three editor write paths get an editor review; startEditorWrite dereferences
        // it, so it suits only those.
        review.editor = editorReview(rig, review.product, to, review.preserve, review.storePrices);
    }
    if (isBulk(path)) {
        const bool revert
            = path == Path::bulkRevertApple || path == Path::bulkRevertGoogle || path == Path::bulkRevertPurchase;
        // A revert item holds the earlier write's rows, from before to the price that write set,
        // so the workspace has a write to undo; an apply item holds the review's rows. Example:
        // for bulkRevertApple the item goes before to scheduled while the review goes scheduled to
        // before.
        review.items = {revert ? bulkItem(rig, review.product, reviewRows(beforePrice, from))
                               : bulkItem(rig, review.product, review.rows)};
        // Only the first item carries the preserve flag; the second product's item keeps it as
        // bulkItem drafted it.
        review.items.front().draft.preserveExistingSubscribers = review.preserve;
        if (path == Path::bulkGoogleTwoProducts) {
            review.items.push_back(bulkItem(rig, rig.playPlus, review.rows));
        }
    }
    // Settling lets the preparing writes finish, and forgetting then drops what they told the
    // user, so a test sees only the path's own messages.
    rig.settle();
    rig.forget();
    return review;
}

void answerAs(Answer answer, Path path, StoreWriteRig& rig)
{
    switch (answer) {
    case Answer::takesAll:
        return;
    case Answer::takesPart:
        refuse(path, {"FRA"}, rig);
        return;
    case Answer::refusesAll:
        refuse(path, {kTerritories.begin(), kTerritories.end()}, rig);
        return;
    case Answer::goesAway:
        goAway(path, rig);
        return;
    case Answer::scheduledKept:
        // Three failures match the deleter's three tries, so FRA's scheduled price is never
        // removed.
        rig.appStore().failNext("DELETE", std::string(kPricesPath) + "/scheduled-FRA", 500, 3);
        return;
    case Answer::monthlyRefused:
        rig.subscriptionPrices().refuseNextPrices("DEU", kMonthly);
        return;
    case Answer::monthlyMissing:
        rig.subscriptionPrices().hideNextPrices("DEU", kMonthly);
        return;
    case Answer::oneProductRefused:
        // The 400 goes to the second product's PATCH path, so the first product's write is not
        // refused.
        rig.googlePlay().failNext(
            "PATCH", "/androidpublisher/v3/applications/com.example.play/subscriptions/" + *rig.playPlus.storeProductId,
            FakeGooglePlay::apiError(400, "The price for region FR is outside the allowed range.", "badRequest"));
        return;
    case Answer::rateLimited:
        // Both stores' clients try a rate-limited read five times in all.
        if (isGoogle(path)) {
            // Google Play gets five single failures queued, while the App Store fake takes a count
            // instead.
            for (int attempt = 0; attempt < 5; ++attempt) {
                rig.googlePlay().failNext("GET",
                                          "/androidpublisher/v3/applications/com.example.play/subscriptions/"
                                              + *rig.play.storeProductId,
                                          FakeGooglePlay::apiError(429, "Rate limit exceeded.", "rateLimitExceeded"));
            }
        } else if (path == Path::editorPurchase) {
            rig.appStore().failNext("GET", "/v2/inAppPurchases/" + *rig.purchase.storeResourceId, 429, 5);
        } else {
            rig.appStore().failNext("GET", "/v1/subscriptions/" + *rig.subscription.storeResourceId, 429, 5);
        }
        return;
    case Answer::cutOff:
        // The second prices POST is the one cut off.
        rig.appleBridge().goAwayAt("POST", kPricesPath, 2, false);
        return;
    case Answer::resetAfterSending:
        // The write method picks the cut: PATCH for Google Play, POST for the App Store.
        rig.dropConnectionsFrom(isGoogle(path) ? "PATCH" : "POST");
        return;
    case Answer::timesOut:
        rig.timeOutFrom(isGoogle(path) ? "PATCH" : "POST");
        return;
    case Answer::resetThenReadBack:
        rig.dropConnectionsOf(isGoogle(path) ? "PATCH" : "POST");
        return;
    case Answer::answerLost: {
        // The subscription's prices go one territory at a time: GBR's is the last. The purchase's
        // schedule carries every territory.
        const bool schedule
            = path == Path::editorPurchase || path == Path::editorRevertPurchase || path == Path::bulkRevertPurchase;
        // Example: the subscription's third prices POST, that of GBR, is cut, while for the
        // purchase it is its one schedule POST.
        rig.appleBridge().goAwayAt("POST", schedule ? kSchedulesPath : kPricesPath, schedule ? 1 : 3, false);
        return;
    }
    }
}

QCoro::Task<bool> startEditorWrite(const Review& review, StoreWriteRig& rig)
{
    // Dereferences the review's editor review, so the review must come from an editor write path.
    return startInEditor(rig, review.product, *review.editor, review.storePrices);
}

void write(Path path, const Review& review, StoreWriteRig& rig)
{
    switch (path) {
    case Path::editorSubscription:
    case Path::editorPurchase:
    case Path::editorGoogle:
        // The editor paths return here, since writeInEditor has already settled.
        writeInEditor(rig, review.product, *review.editor, review.storePrices);
        return;
    case Path::editorRevert:
    case Path::editorRevertPurchase:
        static_cast<void>(
            waitFor(rig.editor().revertAppleUpcomingChanges({.entity = review.product,
                                                             .operationId = priceUpdateOperationId(review.product),
                                                             .territories = {kTerritories.begin(), kTerritories.end()}},
                                                            rig.sink())));
        break;
    case Path::introductoryOffers:
        static_cast<void>(waitFor(rig.editor().updateAppleIntroductoryOffers(review.offerRequest, rig.sink())));
        break;
    case Path::bulkApple:
    case Path::bulkGoogle:
    case Path::bulkGoogleTwoProducts:
        applyInBulk(rig, review.items);
        return;
    case Path::bulkRevertApple:
    case Path::bulkRevertGoogle:
    case Path::bulkRevertPurchase:
        // The bulk revert sets the preview from the review's items and reverts only the first.
        rig.bulk().setPreview(std::make_shared<BulkPricingPreview>(BulkPricingPreview{.items = review.items}));
        rig.settle();
        waitFor(rig.bulk().revertPreviewItem(review.items.front()));
        break;
    case Path::rollback:
        static_cast<void>(waitFor(rig.editor().rollbackGooglePricesFromAudit(
            {.entity = review.product, .changes = review.recorded, .storePrices = review.storePrices}, rig.sink())));
        break;
    }
    // Every other path settles once here, so the work it queued runs out.
    rig.settle();
}

}  // namespace ferrolin::store_write_paths
