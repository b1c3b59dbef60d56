/*
 * Serves one in-app purchase's pricing endpoints on a shared fake App Store Connect server. The
 * constructor registers routes that match only this purchase's id or schedule id, and they build
 * JSON from shared state. Price points live in points_, and listed ones also in resources_, in
 * listedPoints_ per territory and in territoryOrder_. manual_ and automatic_ hold the schedule's
 * prices. A posted schedule is checked by timelineRefusal, stored as the manual prices, and then
 * deriveAutomaticPrices fills other territories' open intervals from the base territory's prices.
 * Ladder points are added lazily, when a territory is listed or an equalized point is needed.
 */
#include "fakes/fake_in_app_purchase_prices.h"

#include <algorithm>
#include <set>
#include <utility>

#include "foundation/base64.h"
#include "foundation/number_text.h"
#include "foundation/text.h"

namespace ferrolin {
namespace {

// Used both for the POST route and for the filter in postedBodies, so the two stay in step.
constexpr const char* kSchedulesPath = "/v1/inAppPurchasePriceSchedules";

Json relationship(const std::string& type, const std::string& id)
{
    return FakeAppStoreConnect::toOneRelationship(type, id);
}

HttpResponse conflict(const std::string& code, const std::string& detail, const std::string& pointer)
{
    // Every refusal is a 409 whose source pointer names the offending part of the posted body.
    return FakeAppStoreConnect::errorResponse(409, code, "There is a problem with the request entity", detail,
                                              Json{{"pointer", pointer}});
}

std::string dateText(const std::optional<std::string>& date)
{
    // A day D prints as D followed by T00:00, and a missing day prints as null, as used in the
    // interval error messages.
    return date ? *date + "T00:00" : "null";
}

std::string intervalText(const FakeInAppPurchasePrices::StoredPrice& price)
{
    return "[" + dateText(price.startDate) + " - " + dateText(price.endDate) + "]";
}

std::set<std::string> includeList(const FakeAscRequest& request)
{
    // The result is only queried with contains, so repeated names in the include parameter
    // collapse.
    const std::vector<std::string> names = split(request.queryValue("include").value_or(""), ",");
    return {names.begin(), names.end()};
}

std::optional<std::string> optionalText(const Json& object, const char* key)
{
    // Only string values count, so a JSON null or a non-string date reads as open-ended.
    return object.contains(key) && object.at(key).is_string() ? std::optional<std::string>(object.at(key))
                                                              : std::nullopt;
}

// An interval of days as comparable text: no start sorts before every day, no end after every day.
struct Span {
    // An empty start means no start, since the empty string sorts before any day text.
    std::string start;
    // kNoEnd stands for no end and is meant to sort after every real day.
    std::string end;

    static constexpr const char* kNoEnd = "9999-12-31";

    [[nodiscard]] std::optional<std::string> startDate() const
    {
        return start.empty() ? std::nullopt : std::optional(start);
    }
    // A real end equal to kNoEnd would also read back as no end.
    [[nodiscard]] std::optional<std::string> endDate() const
    {
        return end == kNoEnd ? std::nullopt : std::optional(end);
    }
};

Span spanOf(const FakeInAppPurchasePrices::StoredPrice& price)
{
    return Span{.start = price.startDate.value_or(""), .end = price.endDate.value_or(Span::kNoEnd)};
}

// The parts of `whole` no span of `cuts` covers, in order.
std::vector<Span> uncovered(const Span& whole, std::vector<Span> cuts)
{
    // Sorting by start lets one forward walk track `from`, the earliest day not yet covered.
    // Example: whole has no start and no end, one cut runs from D1 to D2, so the result is the
    // span before D1 and the span from D2 on.
    std::ranges::sort(cuts, {}, &Span::start);
    std::vector<Span> open;
    std::string from = whole.start;
    for (const Span& cut : cuts) {
        // Cuts that end at or before `from`, or start at or after the whole's end, cover nothing
        // new; a cut that merely touches `from` is skipped too.
        if (cut.end <= from || cut.start >= whole.end) {
            continue;
        }
        if (cut.start > from) {
            open.push_back(Span{.start = from, .end = cut.start});
        }
        // max keeps `from` from moving back when a cut ends inside an earlier, longer cut.
        from = std::max(from, cut.end);
        // Fully covered: no trailing span is added.
        if (from >= whole.end) {
            return open;
        }
    }
    // With no overlapping cuts this returns the whole span unchanged.
    open.push_back(Span{.start = from, .end = whole.end});
    return open;
}

}  // namespace

FakeInAppPurchasePrices::FakeInAppPurchasePrices(FakeAppStoreConnect& server, std::string purchaseId,
                                                 std::string inAppPurchaseType)
    : server_(server)
    , purchaseId_(std::move(purchaseId))
    , inAppPurchaseType_(std::move(inAppPurchaseType))
{
    // Several purchases can share one server: each answers the requests about its own ids.
    const auto ownsPurchase
        = [this](const FakeAscRequest& request) { return request.pathParameters.at("id") == purchaseId_; };
    // scheduleId() is read when each request arrives, not when the route is registered.
    const auto ownsSchedule
        = [this](const FakeAscRequest& request) { return request.pathParameters.at("id") == scheduleId(); };
    server_.route(
        "GET", "/v2/inAppPurchases/{id}",
        [this](const FakeAscRequest& request) {
            if (request.pathParameters.at("id") != purchaseId_) {
                return FakeAppStoreConnect::resourceNotFoundResponse("inAppPurchases");
            }
            // Name and product id are fixed; only the type comes from the constructor.
            const Json purchase{
                {"type", "inAppPurchases"},
                {"id", purchaseId_},
                {"attributes",
                 Json{{"name", "Gems"}, {"productId", "com.example.gems"}, {"inAppPurchaseType", inAppPurchaseType_}}}};
            return FakeAppStoreConnect::jsonResponse(200, Json{{"data", purchase}, {"included", Json::array()}});
        },
        ownsPurchase);
    server_.route(
        "GET", "/v2/inAppPurchases/{id}/pricePoints",
        [this](const FakeAscRequest& request) { return pricePoints(request); }, ownsPurchase);
    // Reports not found until hasSchedule_ is set, even though a schedule id exists.
    server_.route(
        "GET", "/v2/inAppPurchases/{id}/iapPriceSchedule",
        [this](const FakeAscRequest&) {
            if (!hasSchedule_) {
                return FakeAppStoreConnect::resourceNotFoundResponse("inAppPurchasePriceSchedules");
            }
            return FakeAppStoreConnect::jsonResponse(
                200, Json{{"data", Json{{"type", "inAppPurchasePriceSchedules"}, {"id", scheduleId()}}}});
        },
        ownsPurchase);
    server_.route(
        "GET", std::string(kSchedulesPath) + "/{id}",
        [this](const FakeAscRequest& request) { return schedule(request); }, ownsSchedule);
    server_.route(
        "GET", std::string(kSchedulesPath) + "/{id}/{relationship}",
        [this](const FakeAscRequest& request) { return scheduleList(request); }, ownsSchedule);
    // The POST path carries no id, so ownership is decided from the body. Parsing with exceptions
    // disabled turns invalid JSON into a discarded value, which is not an object, so a bad body is
    // declined rather than throwing inside the predicate.
    server_.route(
        "POST", kSchedulesPath, [this](const FakeAscRequest& request) { return createSchedule(request); },
        [this](const FakeAscRequest& request) {
            const Json body = Json::parse(request.raw.body, nullptr, false);
            // Checking contains with the pointer before at() avoids an exception when the path is
            // missing.
            const Json::json_pointer purchase("/data/relationships/inAppPurchase/data/id");
            return body.is_object() && body.contains(purchase) && body.at(purchase) == purchaseId_;
        });
}

std::string FakeInAppPurchasePrices::pricePointId(const std::string& territory, const std::string& tier) const
{
    // Both forms depend only on the purchase, territory and tier, so the same pair always yields
    // the same id; addLadderPoints and the equalization lookup rely on this.
    if (storeFormIds_) {
        return base64Encode(compactText(Json{{"s", purchaseId_}, {"t", territory}, {"p", tier}}));
    }
    // Opaque to the client on purpose (not the form its encoder writes), so that a client must
    // read a point before it can name it; the territory is under "t", as in Apple's ids.
    const Json key{{"t", territory}, {"iap", purchaseId_}, {"q", tier}};
    return base64Encode(compactText(key), Base64Alphabet::urlSafe, false);
}

void FakeInAppPurchasePrices::addPricePoint(const std::string& territory, const std::string& tier, double customerPrice)
{
    const std::string id = pricePointId(territory, tier);
    points_[id] = Point{.territory = territory, .tier = tier, .customerPrice = customerPrice};
    // The resource is built once here. Points that only addSchedulePrice creates get no resource
    // and no listing, so they never appear in pricePoints but can still be included through
    // pointResource.
    resources_[id] = pointResource(id);
    // territoryOrder_ keeps first-seen order for unfiltered listings.
    if (!listedPoints_.contains(territory)) {
        territoryOrder_.push_back(territory);
    }
    listedPoints_[territory].push_back(id);
}

void FakeInAppPurchasePrices::addSchedulePrice(const std::string& relationshipName, const SchedulePrice& price)
{
    std::vector<StoredPrice>& prices = relationshipName == "manualPrices" ? manual_ : automatic_;
    // Each stored price gets its own tier from its index: the second manual price gets 10002.
    // Automatic tiers have a 0 appended (the first is 100010), so they differ from manual tiers
    // with the same index.
    const std::string tier = std::to_string(10001 + prices.size()) + (relationshipName == "manualPrices" ? "" : "0");
    const std::string pointId = pricePointId(price.territory, tier);
    points_[pointId] = Point{.territory = price.territory, .tier = tier, .customerPrice = price.customerPrice};
    // When several prices give a currency for one territory, the last one wins.
    if (price.currency) {
        currencies_[price.territory] = *price.currency;
    }
    prices.push_back(StoredPrice{
        .territory = price.territory, .pricePointId = pointId, .startDate = price.startDate, .endDate = price.endDate});
}

void FakeInAppPurchasePrices::addManualPrice(StoredPrice price)
{
    // Stored as given, with no check: its pricePointId must already be in points_, because
    // pointResource uses at() and throws for an unknown id.
    manual_.push_back(std::move(price));
}

void FakeInAppPurchasePrices::addAutomaticPrice(StoredPrice price)
{
    automatic_.push_back(std::move(price));
}

// Filters only by method and path, so it also returns posts that were refused and posts made for
// other purchases on the same server.
std::vector<Json> FakeInAppPurchasePrices::postedBodies() const
{
    std::vector<Json> bodies;
    for (const FakeAscRequest& request : server_.requests()) {
        if (request.raw.method == "POST" && request.path == kSchedulesPath) {
            bodies.push_back(request.jsonBody());
        }
    }
    return bodies;
}

Json FakeInAppPurchasePrices::pointResource(const std::string& id) const
{
    const Point& point = points_.at(id);
    // Proceeds are always 85% of the customer price: a price of 10 gives proceeds of 8.5, both
    // rendered as text by numberText.
    return Json{{"type", "inAppPurchasePricePoints"},
                {"id", id},
                {"attributes",
                 Json{{"customerPrice", numberText(point.customerPrice)},
                      {"proceeds", numberText(point.customerPrice * 0.85)}}},
                {"relationships", Json{{"territory", relationship("territories", point.territory)}}}};
}

Json FakeInAppPurchasePrices::territoryResource(const std::string& territory) const
{
    // Territories without a recorded currency are returned with no attributes at all.
    const auto currency = currencies_.find(territory);
    Json resource{{"type", "territories"}, {"id", territory}};
    if (currency != currencies_.end()) {
        resource["attributes"] = Json{{"currency", currency->second}};
    }
    return resource;
}

void FakeInAppPurchasePrices::addLadderPoints(const std::string& territory)
{
    if (!ladder_) {
        return;
    }
    // ladder_ supplies tier and price pairs for a territory. Only points not already known are
    // added, so earlier scripted points keep their prices.
    for (const auto& [tier, price] : ladder_(territory)) {
        if (!points_.contains(pricePointId(territory, tier))) {
            addPricePoint(territory, tier, price);
        }
    }
    // Apple lists a territory's points in tier order, whatever was added first.
    const auto listed = listedPoints_.find(territory);
    if (listed == listedPoints_.end()) {
        return;
    }
    // Compares length first and then text, so numeric tiers sort by value: 9 comes before 10,
    // which a plain text comparison would reverse. Every id in the territory's list is re-sorted,
    // including ones added before.
    std::ranges::sort(listed->second, [this](const std::string& left, const std::string& right) {
        const std::string& leftTier = points_.at(left).tier;
        const std::string& rightTier = points_.at(right).tier;
        return std::pair(leftTier.size(), leftTier) < std::pair(rightTier.size(), rightTier);
    });
}

HttpResponse FakeInAppPurchasePrices::pricePoints(const FakeAscRequest& request)
{
    if (request.pathParameters.at("id") != purchaseId_) {
        return FakeAppStoreConnect::resourceNotFoundResponse("inAppPurchases");
    }
    std::vector<std::string> territories = territoryOrder_;
    // A filter replaces territoryOrder_. The listing then follows the filter's order and may name
    // territories that are not yet known, which the ladder can add.
    if (const std::optional<std::string> filter = request.queryValue("filter[territory]")) {
        territories = split(*filter, ",");
    }
    for (const std::string& territory : territories) {
        // Listing has side effects: the first listing of a territory creates its ladder points.
        addLadderPoints(territory);
    }
    std::vector<Json> items;
    for (const std::string& territory : territories) {
        const auto listed = listedPoints_.find(territory);
        if (listed != listedPoints_.end()) {
            for (const std::string& id : listed->second) {
                items.push_back(resources_.at(id));
            }
        }
    }
    std::vector<Json> included;
    // Only territories that actually have listed points are included.
    if (includeList(request).contains("territory")) {
        for (const std::string& territory : territories) {
            if (listedPoints_.contains(territory)) {
                included.push_back(territoryResource(territory));
            }
        }
    }
    return server_.collectionPage(request, items, included);
}

HttpResponse FakeInAppPurchasePrices::schedule(const FakeAscRequest& request) const
{
    if (!hasSchedule_ || request.pathParameters.at("id") != scheduleId()) {
        return FakeAppStoreConnect::resourceNotFoundResponse("inAppPurchasePriceSchedules");
    }
    const Json data{{"type", "inAppPurchasePriceSchedules"},
                    {"id", scheduleId()},
                    {"relationships", Json{{"baseTerritory", relationship("territories", baseTerritory_)}}}};
    Json body{{"data", data}};
    // The relationship data is built first so that this call can act on it before the body is
    // sent.
    FakeAppStoreConnect::keepIncludedRelationshipData(body.at("data"), request);
    if (includeList(request).contains("baseTerritory")) {
        Json territory = territoryResource(baseTerritory_);
        // Replaces the attributes, so an included base territory always carries a currency, USD
        // when none is recorded; territoryResource on its own would omit it.
        territory["attributes"] = Json{
            {"currency", currencies_.contains(baseTerritory_) ? currencies_.at(baseTerritory_) : std::string("USD")}};
        body["included"] = Json::array({territory});
    }
    return FakeAppStoreConnect::jsonResponse(200, body);
}

HttpResponse FakeInAppPurchasePrices::scheduleList(const FakeAscRequest& request) const
{
    if (!hasSchedule_ || request.pathParameters.at("id") != scheduleId()) {
        return FakeAppStoreConnect::resourceNotFoundResponse("inAppPurchasePriceSchedules");
    }
    const std::string& name = request.pathParameters.at("relationship");
    // Any relationship name other than baseTerritory and manualPrices is answered from automatic_.
    if (name == "baseTerritory") {
        return FakeAppStoreConnect::jsonResponse(200, Json{{"data", territoryResource(baseTerritory_)}});
    }
    const bool manual = name == "manualPrices";
    const std::vector<StoredPrice>& prices = manual ? manual_ : automatic_;
    // A missing filter keeps every territory.
    std::optional<std::set<std::string>> territories;
    if (const std::optional<std::string> filter = request.queryValue("filter[territory]")) {
        const std::vector<std::string> list = split(*filter, ",");
        territories = std::set<std::string>(list.begin(), list.end());
    }
    const std::set<std::string> include = includeList(request);
    std::vector<Json> items;
    std::vector<Json> included;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < prices.size(); ++i) {
        const StoredPrice& price = prices[i];
        if (territories && !territories->contains(price.territory)) {
            continue;
        }
        Json attributes{{"manual", manual}};
        // A missing date is written as JSON null only in MissingDate::null mode; otherwise the key
        // is left out.
        for (const auto& [key, date] : {std::pair("startDate", price.startDate), std::pair("endDate", price.endDate)}) {
            if (date) {
                attributes[key] = *date;
            } else if (missingDate_ == MissingDate::null) {
                attributes[key] = nullptr;
            }
        }
        items.push_back(
            Json{{"type", "inAppPurchasePrices"},
                 {"id", name + "-" + std::to_string(i + 1)},
                 {"attributes", attributes},
                 {"relationships",
                  Json{{"inAppPurchasePricePoint", relationship("inAppPurchasePricePoints", price.pricePointId)},
                       {"territory", relationship("territories", price.territory)}}}});
        // The shared seen set includes each point and territory once. The prefixes stop a point id
        // and a territory code from colliding.
        if (include.contains("inAppPurchasePricePoint") && seen.insert("p/" + price.pricePointId).second) {
            included.push_back(pointResource(price.pricePointId));
        }
        if (include.contains("territory") && seen.insert("t/" + price.territory).second) {
            included.push_back(territoryResource(price.territory));
        }
    }
    return server_.collectionPage(request, items, included);
}

HttpResponse FakeInAppPurchasePrices::createSchedule(const FakeAscRequest& request)
{
    const Json body = request.jsonBody();
    const Json& relationships = body.at("data").at("relationships");
    const std::string purchase = relationships.at("inAppPurchase").at("data").at("id").get<std::string>();
    if (purchase != purchaseId_) {
        return conflict("ENTITY_ERROR.NOT_FOUND",
                        "The resource 'inAppPurchases' with id '" + purchase + "' was not found.",
                        "/data/relationships/inAppPurchase");
    }
    const std::string base = relationships.at("baseTerritory").at("data").at("id").get<std::string>();
    std::map<std::string, Json> included;
    // Included items are keyed by id, so a later item with the same id replaces an earlier one.
    for (const Json& item : body.value("included", Json::array())) {
        included[item.value("id", "")] = item;
    }
    std::vector<StoredPrice> prices;
    const Json& references = relationships.at("manualPrices").at("data");
    for (std::size_t i = 0; i < references.size(); ++i) {
        // Points at the failing reference so each refusal names which manual price caused it.
        const std::string pointer = "/data/relationships/manualPrices/data/" + std::to_string(i);
        const auto item = included.find(references.at(i).at("id").get<std::string>());
        if (item == included.end()) {
            return conflict("ENTITY_ERROR.NOT_FOUND", "The manual price is not included in the request.", pointer);
        }
        // value() with defaults turns any missing level into null, which the check below refuses.
        const Json point = item->second.value("relationships", Json::object())
                               .value("inAppPurchasePricePoint", Json::object())
                               .value("data", Json());
        if (!point.is_object()) {
            return conflict("ENTITY_ERROR.RELATIONSHIP.REQUIRED",
                            "You must provide a value for the relationship 'inAppPurchasePricePoint' with this "
                            "request",
                            "/included/relationships/inAppPurchasePricePoint");
        }
        const std::string pointId = point.value("id", "");
        // Ladder points and points from addSchedulePrice both count, since both are in points_.
        if (!points_.contains(pointId)) {
            return conflict("ENTITY_ERROR.NOT_FOUND",
                            "The resource 'inAppPurchasePricePoints' with id '" + pointId + "' was not found.",
                            pointer);
        }
        const Json attributes = item->second.value("attributes", Json::object());
        // The territory comes from the price point, not from anything in the request.
        prices.push_back(StoredPrice{.territory = points_.at(pointId).territory,
                                     .pricePointId = pointId,
                                     .startDate = optionalText(attributes, "startDate"),
                                     .endDate = optionalText(attributes, "endDate")});
    }
    // Validation runs before any state changes, so a refused post leaves the stored schedule
    // untouched.
    if (std::optional<HttpResponse> refused = timelineRefusal(prices, base)) {
        return *refused;
    }
    // The base territory and manual_ must be stored before deriving, because deriveAutomaticPrices
    // reads both.
    baseTerritory_ = base;
    manual_ = std::move(prices);
    deriveAutomaticPrices();
    const Json links{{"related", server_.url(std::string(kSchedulesPath) + "/" + scheduleId() + "/baseTerritory")}};
    const Json created{{"type", "inAppPurchasePriceSchedules"},
                       {"id", scheduleId()},
                       {"relationships", Json{{"baseTerritory", Json{{"links", links}}}}}};
    return FakeAppStoreConnect::jsonResponse(201, Json{{"data", created}});
}

std::optional<HttpResponse> FakeInAppPurchasePrices::timelineRefusal(const std::vector<StoredPrice>& prices,
                                                                     const std::string& base) const
{
    // Without a server day the past-start check and the base first-start check change as shown
    // below.
    const std::optional<std::string> today = server_.today();
    std::map<std::string, std::vector<StoredPrice>> byTerritory;
    for (const StoredPrice& price : prices) {
        if (today && price.startDate && *price.startDate < *today) {
            return conflict("ENTITY_ERROR.INVALID_START_DATE", "Interval can not have a start date in the past",
                            "/included");
        }
        // An end equal to its start is refused: intervals are half-open.
        if (price.startDate && price.endDate && *price.endDate <= *price.startDate) {
            return conflict("ENTITY_ERROR.INVALID_INTERVAL", "The end date must be after the start date.", "/included");
        }
        byTerritory[price.territory].push_back(price);
    }
    if (!byTerritory.contains(base)) {
        return conflict("ENTITY_ERROR.BASE_TERRITORY_INTERVAL_REQUIRED",
                        "There must be at least one manual price for the base territory.",
                        "/data/relationships/manualPrices");
    }
    for (auto& [territory, intervals] : byTerritory) {
        // Intervals without a start sort first, because a pair with false is less than any pair
        // with true.
        std::ranges::sort(intervals, [](const StoredPrice& a, const StoredPrice& b) {
            return std::pair(a.startDate.has_value(), a.startDate.value_or(""))
                < std::pair(b.startDate.has_value(), b.startDate.value_or(""));
        });
        const bool isBase = territory == base;
        const std::string timeline = "Entire timeline must be covered for " + territory + ". ";
        // The base timeline must begin at once: its first interval needs no start, or a start on
        // the server's day; with no server day any start is refused.
        if (isBase && intervals.front().startDate && (!today || *intervals.front().startDate > *today)) {
            return conflict("ENTITY_ERROR.INVALID_INTERVAL",
                            timeline + "The first interval has a start date " + dateText(intervals.front().startDate)
                                + " in the future",
                            "/data/relationships/manualPrices");
        }
        for (std::size_t i = 0; i + 1 < intervals.size(); ++i) {
            const StoredPrice& earlier = intervals[i];
            const StoredPrice& later = intervals[i + 1];
            // A missing end on the earlier interval, or a missing start on the later one, counts
            // as overlap. An end equal to the next start just touches and is allowed.
            const bool overlaps = !earlier.endDate || !later.startDate || *earlier.endDate > *later.startDate;
            if (overlaps) {
                return conflict("ENTITY_ERROR.INVALID_INTERVAL",
                                "Intervals for " + territory + " must not overlap: " + intervalText(earlier) + " and "
                                    + intervalText(later),
                                "/data/relationships/manualPrices");
            }
            // Only the base territory must be gapless; gaps elsewhere are filled by derived
            // automatic prices. Both dates are present here because overlaps was false.
            if (isBase && *earlier.endDate != *later.startDate) {
                return conflict("ENTITY_ERROR.INVALID_INTERVAL",
                                timeline + "Adjacent intervals must not have a gap in between: " + intervalText(earlier)
                                    + " and " + intervalText(later),
                                "/data/relationships/manualPrices");
            }
        }
        // The base timeline must also stay open at the end.
        if (isBase && intervals.back().endDate) {
            return conflict("ENTITY_ERROR.INVALID_INTERVAL",
                            timeline + "The last interval ends " + dateText(intervals.back().endDate),
                            "/data/relationships/manualPrices");
        }
    }
    return std::nullopt;
}

void FakeInAppPurchasePrices::deriveAutomaticPrices()
{
    std::map<std::string, std::vector<Span>> manualSpans;
    for (const StoredPrice& price : manual_) {
        manualSpans[price.territory].push_back(spanOf(price));
    }
    // Rebuilt from scratch on each accepted post, which discards earlier automatic prices,
    // including any from addAutomaticPrice.
    automatic_.clear();
    // A copy: listing a territory's ladder below never adds a territory, but keeps this safe if it did.
    const std::vector<std::string> territories = territoryOrder_;
    for (const std::string& territory : territories) {
        if (territory == baseTerritory_) {
            continue;
        }
        // operator[] gives an empty list to a territory with no manual prices, so each base
        // interval stays wholly open for it.
        const std::vector<Span>& covered = manualSpans[territory];
        // The point the base price of each base interval equalizes to, wherever the territory's
        // own manual prices leave that interval open: a manual price from a later day leaves the
        // territory at the automatic price until then.
        for (const StoredPrice& basePrice : manual_) {
            if (basePrice.territory != baseTerritory_) {
                continue;
            }
            const std::string& baseTier = points_.at(basePrice.pricePointId).tier;
            // Without an equalization callback the base tier is reused unchanged; a callback
            // returning nullopt skips this base interval.
            const std::optional<std::string> tier
                = equalization_ ? equalization_(baseTerritory_, baseTier, territory) : std::optional(baseTier);
            if (!tier) {
                continue;
            }
            const std::string id = pricePointId(territory, *tier);
            if (!points_.contains(id)) {
                // The ladder may supply the equalized point; if it still does not exist, this
                // interval is skipped.
                addLadderPoints(territory);
            }
            if (!points_.contains(id)) {
                continue;
            }
            // Example: a base price with no start or end, and a territory with a manual price from
            // day D onward, give one automatic price with no start that ends on D.
            for (const Span& open : uncovered(spanOf(basePrice), covered)) {
                automatic_.push_back(StoredPrice{.territory = territory,
                                                 .pricePointId = id,
                                                 .startDate = open.startDate(),
                                                 .endDate = open.endDate()});
            }
        }
    }
}

}  // namespace ferrolin
