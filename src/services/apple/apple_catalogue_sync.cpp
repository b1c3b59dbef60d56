/*
 * Reads the catalogue of an App Store Connect account with the caller's token. It lists the apps,
 * then for each app reads its subscriptions, in-app purchases and app price schedule, and looks up
 * its icon through the public lookup service. Each product becomes a PricingEntity that carries
 * the base ladder taken from the local territory assets. The apps' product reads and icon lookups
 * run concurrently; a failed product read becomes an unread part holding its error text, and a
 * failed icon lookup gives no icon, but a failure to list the apps propagates. Each coroutine
 * checks its liveness token after its waits before it uses the sync's members.
 */
#include "services/apple/apple_catalogue_sync.h"

#include <exception>
#include <map>
#include <set>
#include <utility>

#include "data/local_assets/local_asset_repository.h"
#include "foundation/bidi_text.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/log.h"
#include "foundation/text.h"
#include "logic/ladders.h"
#include "logic/us_pacific_calendar.h"
#include "models/pricing_entity.h"
#include "services/apple/apple_guarded_read.h"
#include "services/apple/apple_log.h"
#include "services/apple/apple_transport.h"
#include "services/apple/json_api_members.h"
#include "services/http/http_client.h"
#include "services/http/url_path.h"

namespace ferrolin {
namespace {

constexpr std::string_view kLog = kAppleLogComponent;

QueryParameters appsQuery()
{
    // At most 200 apps per request, sorted by name.
    return {{"limit", "200"}, {"sort", "name"}};
}

QueryParameters manualPricesQuery()
{
    // The price points are included so that hasActivePaidAppPrice can find each manual price's
    // customerPrice in "included"; only the fields it reads are asked for.
    return {{"include", "appPricePoint"},
            {"fields[appPricePoints]", "customerPrice"},
            {"fields[appPrices]", "manual,startDate,endDate,appPricePoint,territory"},
            {"limit", "200"}};
}

// The first non-empty of the trimmed texts.
std::string firstNonEmpty(std::initializer_list<std::string> texts)
{
    // The first argument wins, so callers list the preferred value first; when all are empty the
    // result is "".
    for (const std::string& text : texts) {
        if (!text.empty()) {
            return text;
        }
    }
    return {};
}

// A priced product of the sync: every one carries the sync's base ladder and no history.
PricingEntity productEntity(std::string id, std::string name, EntityType type, const AppleTerritory& baseLadder)
{
    PricingEntity entity;
    entity.id = std::move(id);
    entity.name = std::move(name);
    entity.type = type;
    entity.platform = StorePlatform::apple;
    // The ladder is copied into each entity, and the history is set to an explicitly empty map.
    entity.baseLadder = baseLadder.points;
    entity.historicalPrices = std::map<std::string, double>{};
    return entity;
}

// The store ids of a product: its product id, else its key when that reads as one (dotted);
// its resource id when it has one.
void setStoreIds(PricingEntity& entity, const std::string& productId, const std::string& key,
                 const std::string& resourceId)
{
    // A product id is preferred; failing that, a key with a dot such as "com.example.pro" stands
    // as the product id, while a key without dots is used for no store id.
    if (!productId.empty()) {
        entity.storeProductId = productId;
    } else if (contains(key, ".")) {
        entity.storeProductId = key;
    }
    if (!resourceId.empty()) {
        entity.storeResourceId = resourceId;
    }
}

}  // namespace

AppleCatalogueSync::AppleCatalogueSync(AppleTransport& transport, HttpClient& http, LocalAssetRepository& assets,
                                       const Clock& clock, std::string lookupBaseUrl)
    : transport_(transport)
    , http_(http)
    , assets_(assets)
    , clock_(clock)
    , lookupBaseUrl_(std::move(lookupBaseUrl))
{ }

QCoro::Task<AppleFetchResult> AppleCatalogueSync::fetchCatalogue(std::string token)
{
    // The token is taken before the first wait so that every later check refers to this sync.
    const Liveness::Token alive = liveness_.token();
    const std::vector<Json> appItems = co_await transport_.fetchCollection(token, "/v1/apps", appsQuery());
    alive.check();
    // The base ladder is loaded once, after the apps list, and every product of every app shares
    // it.
    const AppleTerritory ladder = baseLadder(assets_.loadAppleTerritories());

    std::vector<App> apps;
    for (const Json& item : appItems) {
        // A non-object item fails the whole fetch with a TypeError, while an item without an id is
        // skipped.
        if (!item.is_object()) {
            throw TypeError("Expected an object for an item of \"data\" but found " + std::string(item.type_name()));
        }
        const std::string id = memberText(item, "id");
        if (id.empty()) {
            continue;
        }
        const Json& attributes = memberObject(item, "attributes");
        // The bundle id falls back to the app id and the name to the bundle id, so an app "123"
        // without either attribute is named "123".
        const std::string bundleId = firstNonEmpty({memberText(attributes, "bundleId"), id});
        apps.push_back(
            App{.id = id, .bundleId = bundleId, .name = firstNonEmpty({memberText(attributes, "name"), bundleId})});
    }

    // Every app's products and icon are asked for before any answer is awaited.
    std::vector<QCoro::Task<AppProducts>> productTasks;
    std::vector<QCoro::Task<AppMetadata>> metadataTasks;
    for (const App& app : apps) {
        metadataTasks.push_back(fetchMetadata(app));
        productTasks.push_back(fetchProductsForApp(app, ladder, token));
    }
    AppleFetchResult result;
    // Product results are merged in the order of the apps before the icon results are awaited.
    for (AppProducts& products : co_await whenAll(std::move(productTasks))) {
        result.entities.insert(result.entities.end(), std::make_move_iterator(products.entities.begin()),
                               std::make_move_iterator(products.entities.end()));
        result.unreadParts.insert(result.unreadParts.end(), std::make_move_iterator(products.unreadParts.begin()),
                                  std::make_move_iterator(products.unreadParts.end()));
    }
    alive.check();
    // Metadata is keyed by bundle id, so of two apps with the same bundle id the later one's
    // metadata remains.
    for (AppMetadata& metadata : co_await whenAll(std::move(metadataTasks))) {
        const std::string bundleId = metadata.bundleId;
        result.metadata[bundleId] = std::move(metadata);
    }
    alive.check();
    co_return result;
}

AppleTerritory AppleCatalogueSync::baseLadder(const std::vector<AppleTerritory>& territories)
{
    // Without any territory the base is USA in USD with no points; otherwise it is the USA
    // territory when present, else the first, e.g. [CAN, USA] gives USA and [CAN, GBR] gives CAN.
    AppleTerritory base{.countryCode = "USA", .countryName = "", .currencyCode = "USD", .points = {}};
    if (!territories.empty()) {
        base = territories.front();
        for (const AppleTerritory& territory : territories) {
            if (territory.countryCode == "USA") {
                base = territory;
                break;
            }
        }
    }
    // The points are sorted whichever territory was chosen.
    base.points = sortLadder(base.points);
    return base;
}

std::optional<PricingEntity> AppleCatalogueSync::mapSubscriptionEntity(const AppleTerritory& baseLadder,
                                                                       const std::string& bundleId,
                                                                       const Json& subscription)
{
    const Json& attributes = memberObject(subscription, "attributes");
    const std::string productId = memberText(attributes, "productId");
    const std::string resourceId = memberText(subscription, "id");
    // The product id is preferred over the resource id; with neither the subscription yields no
    // entity and fetchSubscriptions skips it.
    const std::string key = firstNonEmpty({productId, resourceId});
    if (key.empty()) {
        return std::nullopt;
    }
    // The id takes the form "<bundleId>|subscription|<key>", e.g.
    // "com.a|subscription|pro.monthly"; the name falls back from name to referenceName to the key.
    PricingEntity entity
        = productEntity(bundleId + "|subscription|" + key,
                        firstNonEmpty({memberText(attributes, "name"), memberText(attributes, "referenceName"), key}),
                        EntityType::subscription, baseLadder);
    setStoreIds(entity, productId, key, resourceId);
    return entity;
}

std::optional<EntityType> AppleCatalogueSync::mapInAppPurchaseType(std::string_view type)
{
    // The type is trimmed and upper-cased first, so " auto_renewable_subscription " also gives
    // nullopt; auto-renewables are read from subscription groups instead, and any other type,
    // including an empty one, counts as an in-app purchase.
    const std::string kind = toUpperAscii(trim(type));
    if (kind == "NON_RENEWING_SUBSCRIPTION" || kind == "NON_RENEWABLE_SUBSCRIPTION") {
        return EntityType::nonRenewingSubscription;
    }
    if (kind == "AUTOMATICALLY_RENEWABLE_SUBSCRIPTION" || kind == "AUTO_RENEWABLE_SUBSCRIPTION") {
        return std::nullopt;
    }
    return EntityType::inAppPurchase;
}

bool AppleCatalogueSync::hasActivePaidAppPrice(const Json& manualPrices, const DateTime& now)
{
    // Maps the ids of the included price points to their customer prices; a point without an id or
    // a numeric price is left out.
    std::map<std::string, double> pointPrices;
    const Json* included = presentValue(manualPrices, "included");
    for (const Json& resource :
         included != nullptr ? AppleTransport::normalizeIncluded(*included) : std::vector<Json>{}) {
        if (memberText(resource, "type") != "appPricePoints") {
            continue;
        }
        const std::string id = memberText(resource, "id");
        const std::optional<double> price = memberNumber(memberObject(resource, "attributes"), "customerPrice");
        if (!id.empty() && price) {
            pointPrices[id] = *price;
        }
    }
    const Json* data = presentValue(manualPrices, "data");
    // Without a data array no paid price is found, so the app is treated as free.
    if (data == nullptr || !data->is_array()) {
        return false;
    }
    for (const Json& entry : *data) {
        // Only manual prices active today count; entries that are not objects are ignored.
        if (!entry.is_object() || !isAppPriceActive(memberObject(entry, "attributes"), now)) {
            continue;
        }
        const std::string pointId = relatedId(memberObject(memberObject(entry, "relationships"), "appPricePoint"));
        if (pointId.empty()) {
            continue;
        }
        const auto price = pointPrices.find(pointId);
        // A point priced 0 means free, and a point missing from "included" does not count.
        if (price != pointPrices.end() && price->second > 0) {
            return true;
        }
    }
    return false;
}

bool AppleCatalogueSync::isAppPriceActive(const Json& attributes, const DateTime& now)
{
    // Both bounds are compared as calendar-date texts against today in US Pacific time: a start
    // after today means not yet active, and an end equal to today still counts as active.
    const std::string today = usPacificToday(now);
    const Json* start = presentValue(attributes, "startDate");
    // A missing or unreadable start date leaves the price open from the past.
    if (const std::optional<std::string> startDate = start ? parseAppleDate(*start) : std::nullopt;
        startDate && *startDate > today) {
        return false;
    }
    const Json* end = presentValue(attributes, "endDate");
    const std::optional<std::string> endDate = end ? parseAppleDate(*end) : std::nullopt;
    // A missing or unreadable end date leaves the price open-ended.
    return !endDate || *endDate >= today;
}

std::optional<std::string> AppleCatalogueSync::parseAppleDate(const Json& value)
{
    // Accepts a text or a number; a blank or unparseable value gives nullopt, which
    // isAppPriceActive treats as no bound.
    const std::string text = trim(textOrNumber(value).value_or(""));
    const std::optional<DateTime> parsed = text.empty() ? std::nullopt : DateTime::parse(text);
    return parsed ? std::optional<std::string>(calendarDateText(*parsed)) : std::nullopt;
}

QCoro::Task<std::optional<std::string>> AppleCatalogueSync::fetchAppIconUrl(std::string bundleId)
{
    const std::string prefix = "Failed to fetch app icon for " + bundleId + ": ";
    // A failed lookup is logged as a warning with the bundle id and gives no icon, so icons never
    // fail the catalogue.
    co_return co_await emptyOnFailure(lookUpAppIconUrl(std::move(bundleId)), prefix, LogLevel::warning);
}

QCoro::Task<std::optional<std::string>> AppleCatalogueSync::lookUpAppIconUrl(std::string bundleId)
{
    const Liveness::Token alive = liveness_.token();
    // The bundle id is encoded as a path segment and only one result is asked for, with the icon
    // lookup's own timeout.
    HttpRequest request{.method = "GET",
                        .url = lookupBaseUrl_ + "/lookup?bundleId=" + pathSegment(bundleId) + "&limit=1",
                        .headers = {},
                        .body = {},
                        .timeout = kIconLookupTimeout};
    const HttpResponse response = co_await http_.send(std::move(request));
    alive.check();
    // Any status other than 200 gives no icon and no error.
    if (response.status != 200) {
        co_return std::nullopt;
    }
    const Json body = parseJson(response.body);
    const Json* results = presentValue(body, "results");
    if (results == nullptr || !results->is_array() || results->empty() || !results->front().is_object()) {
        co_return std::nullopt;
    }
    // The 512-pixel artwork is preferred over the 100-pixel one; a value that is not a string
    // gives no icon.
    const Json* artwork = firstPresent(results->front(), {"artworkUrl512", "artworkUrl100"});
    co_return artwork != nullptr && artwork->is_string() ? std::optional<std::string>(artwork->get<std::string>())
                                                         : std::nullopt;
}

QCoro::Task<AppMetadata> AppleCatalogueSync::fetchMetadata(App app)
{
    std::optional<std::string> icon = co_await fetchAppIconUrl(app.bundleId);
    // The app id of the metadata is the bundle id; the connection fields are left unset.
    co_return AppMetadata{.appId = app.bundleId,
                          .displayName = app.name,
                          .bundleId = app.bundleId,
                          .platform = StorePlatform::apple,
                          .iconAsset = std::move(icon),
                          .connectionId = std::nullopt,
                          .connectionLabel = std::nullopt};
}

QCoro::Task<AppleCatalogueSync::AppProducts> AppleCatalogueSync::fetchProductsForApp(App app, AppleTerritory baseLadder,
                                                                                     std::string token)
{
    const Liveness::Token alive = liveness_.token();
    // The parts are built before any wait: initializer lists inside an awaited expression
    // trip GCC 12's coroutine lowering.
    const AppleUnreadCataloguePart subscriptionsPart{
        .bundleId = app.bundleId, .types = {EntityType::subscription}, .error = {}};
    const AppleUnreadCataloguePart purchasesPart{.bundleId = app.bundleId,
                                                 .types
                                                 = {EntityType::inAppPurchase, EntityType::nonRenewingSubscription},
                                                 .error = {}};
    const AppleUnreadCataloguePart appPricePart{.bundleId = app.bundleId, .types = {EntityType::appPrice}, .error = {}};
    // The three parts are read one after another, and readPart contains each one's failure, so the
    // results come in the order subscriptions, purchases, app price.
    AppProducts products
        = co_await readPart(fetchSubscriptions(app.id, baseLadder, app.bundleId, token), subscriptionsPart,
                            "ASC subscription group fetch failed for " + app.bundleId + ": ");
    alive.check();
    AppProducts purchases
        = co_await readPart(fetchInAppPurchases(app.id, baseLadder, app.bundleId, token), purchasesPart,
                            "ASC fetch in-app purchases failed for " + app.bundleId + ": ");
    alive.check();
    AppProducts appPrice = co_await readPart(fetchAppPriceEntities(app, baseLadder, token), appPricePart,
                                             "ASC fetch app price schedules failed for " + app.bundleId + ": ");
    alive.check();
    // The purchases and the app price entities are appended after the subscriptions, and so are
    // their unread parts.
    for (AppProducts* more : {&purchases, &appPrice}) {
        products.entities.insert(products.entities.end(), std::make_move_iterator(more->entities.begin()),
                                 std::make_move_iterator(more->entities.end()));
        products.unreadParts.insert(products.unreadParts.end(), std::make_move_iterator(more->unreadParts.begin()),
                                    std::make_move_iterator(more->unreadParts.end()));
    }
    co_return products;
}

QCoro::Task<AppleCatalogueSync::AppProducts> AppleCatalogueSync::readPart(QCoro::Task<std::vector<PricingEntity>> read,
                                                                          AppleUnreadCataloguePart part,
                                                                          std::string failurePrefix)
{
    std::exception_ptr failure;
    AppProducts products;
    try {
        products.entities = co_await read;
    } catch (...) {
        // An error raised because the owner was destroyed propagates; any other failure becomes an
        // unread part with the error text, and the part's entities stay empty.
        rethrowIfOwnerDestroyed(std::current_exception());
        failure = std::current_exception();
    }
    if (failure) {
        part.error = errorText(failure);
        logWarning(kLog, failurePrefix + part.error);
        products.unreadParts.push_back(std::move(part));
    }
    co_return products;
}

QCoro::Task<std::vector<PricingEntity>> AppleCatalogueSync::fetchSubscriptions(std::string appId,
                                                                               AppleTerritory baseLadder,
                                                                               std::string bundleId, std::string token)
{
    const Liveness::Token alive = liveness_.token();
    // The groups are listed first; then the subscriptions of every group that has an id are
    // requested together.
    const std::vector<Json> groups = co_await transport_.fetchCollection(
        token, "/v1/apps/" + pathSegment(appId) + "/subscriptionGroups", pageOf200());
    alive.check();
    std::vector<QCoro::Task<std::vector<Json>>> lists;
    for (const Json& group : groups) {
        const std::string groupId = memberText(group, "id");
        if (!groupId.empty()) {
            lists.push_back(transport_.fetchCollection(
                token, "/v1/subscriptionGroups/" + pathSegment(groupId) + "/subscriptions", pageOf200()));
        }
    }
    const std::vector<std::vector<Json>> subscriptionsByGroup = co_await whenAll(std::move(lists));
    alive.check();
    std::vector<PricingEntity> entities;
    std::set<std::string> ids;
    for (const std::vector<Json>& subscriptions : subscriptionsByGroup) {
        for (const Json& subscription : subscriptions) {
            std::optional<PricingEntity> entity = mapSubscriptionEntity(baseLadder, bundleId, subscription);
            // Entity ids are deduplicated across groups, so a subscription listed in two groups is
            // kept once, as first seen.
            if (entity && ids.insert(entity->id).second) {
                entities.push_back(std::move(*entity));
            }
        }
    }
    co_return entities;
}

QCoro::Task<std::vector<PricingEntity>> AppleCatalogueSync::fetchInAppPurchases(std::string appId,
                                                                                AppleTerritory baseLadder,
                                                                                std::string bundleId, std::string token)
{
    const std::vector<Json> purchases = co_await transport_.fetchCollection(
        token, "/v1/apps/" + pathSegment(appId) + "/inAppPurchasesV2", pageOf200());
    std::vector<PricingEntity> entities;
    std::set<std::string> keys;
    for (const Json& purchase : purchases) {
        const Json& attributes = memberObject(purchase, "attributes");
        const std::optional<EntityType> type = mapInAppPurchaseType(memberText(attributes, "inAppPurchaseType"));
        const std::string productId = memberText(attributes, "productId");
        const std::string resourceId = memberText(purchase, "id");
        const std::string key = firstNonEmpty({productId, resourceId});
        // A purchase is skipped when it is auto-renewable, has no key, or repeats a key already
        // seen.
        if (!type || key.empty() || !keys.insert(key).second) {
            continue;
        }
        // The kind text becomes part of the entity id, e.g. "com.a|nonRenewingSubscription|pass".
        const std::string kind
            = *type == EntityType::nonRenewingSubscription ? "nonRenewingSubscription" : "inAppPurchase";
        // App Store Connect names an in-app purchase by its "name"; "referenceName" is the
        // attribute of the older resource.
        PricingEntity entity = productEntity(
            bundleId + "|" + kind + "|" + key,
            firstNonEmpty({memberText(attributes, "referenceName"), memberText(attributes, "name"), key}), *type,
            baseLadder);
        setStoreIds(entity, productId, key, resourceId);
        entities.push_back(std::move(entity));
    }
    co_return entities;
}

QCoro::Task<std::vector<PricingEntity>> AppleCatalogueSync::fetchAppPriceEntities(App app, AppleTerritory baseLadder,
                                                                                  std::string token)
{
    const Liveness::Token alive = liveness_.token();
    std::exception_ptr failure;
    try {
        // The schedule relationship is read first; when its data carries no id there is no price
        // schedule and no app price entity.
        const Json schedule = co_await transport_.getJson(
            token, "/v1/apps/" + pathSegment(app.id) + "/relationships/appPriceSchedule", okOrNotFound());
        alive.check();
        const std::string scheduleId = memberText(memberObject(schedule, "data"), "id");
        if (scheduleId.empty()) {
            co_return std::vector<PricingEntity>{};
        }
        const Json manualPrices
            = co_await transport_.getJson(token, "/v1/appPriceSchedules/" + pathSegment(scheduleId) + "/manualPrices",
                                          okOrNotFound(), manualPricesQuery());
        alive.check();
        // The app's name set apart as every name is shown: an isolate or override it leaves open
        // would otherwise take the words after it in.
        PricingEntity entity = productEntity(app.bundleId + "|appPrice|base", isolatedValue(app.name) + " App Price",
                                             EntityType::appPrice, baseLadder);
        // The app counts as free unless a manual price that is active now has a point priced above
        // 0; the clock's time is taken in UTC.
        entity.isFreeApp = !hasActivePaidAppPrice(manualPrices, clock_.now().toUtc());
        std::vector<PricingEntity> entities;
        entities.push_back(std::move(entity));
        co_return entities;
    } catch (...) {
        // An error raised because the owner was destroyed propagates before any other handling.
        rethrowIfOwnerDestroyed(std::current_exception());
        failure = std::current_exception();
    }
    // A 404 names an app without a price schedule: there was nothing to read.
    if (!contains(errorText(failure), "HTTP 404")) {
        std::rethrow_exception(failure);
    }
    co_return std::vector<PricingEntity>{};
}

}  // namespace ferrolin
