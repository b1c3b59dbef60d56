// The read operations of GooglePlayClient: the catalogue of a connection, an app's store-page
// metadata and an entity's current regional prices.

#include <algorithm>
#include <exception>
#include <set>

#include "data/local_assets/local_asset_repository.h"
#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/log.h"
#include "foundation/text.h"
#include "logic/ladders.h"
#include "logic/product_write_operation.h"
#include "services/google/google_api_exception.h"
#include "services/google/google_authorized_client.h"
#include "services/google/google_play_client.h"
#include "services/google/google_store_page.h"
#include "services/security/connection_credential_keys.h"
#include "services/support/error_logger.h"
#include "services/support/incomplete_read_error.h"

namespace ferrolin {
namespace {

constexpr std::string_view kLog = "GoogleClient";
constexpr std::string_view kAuthClientFailed
    = "ERROR: Failed to create auth client. Check service account credentials.";
constexpr std::string_view kClientClosed = "The Google Play client was closed before the read finished";
constexpr std::string_view kPageSize = "1000";
constexpr std::string_view kStorePageUserAgent = "Mozilla/5.0 (compatible; Ferrolin/1.0)";
// A hung store page must not hold up the catalogue sync that asks for it.
constexpr std::chrono::milliseconds kStorePageTimeout{15000};

using PageReader = QCoro::Task<GooglePage<GoogleOneTimeProduct>> (*)(std::shared_ptr<GoogleAuthorizedClient>,
                                                                     std::string, std::string);

// What a failed read leaves for the error texts and the report.
struct ReadFailure {
    std::string text;
    std::optional<int> statusCode;

    [[nodiscard]] bool isNotFound() const { return statusCode == 404; }
};

ReadFailure readFailure(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const GoogleApiException& e) {
        return ReadFailure{.text = errorText(e), .statusCode = e.statusCode()};
    } catch (...) {
        return ReadFailure{.text = errorText(std::current_exception()), .statusCode = std::nullopt};
    }
}

// The "USA" points of the subscription ladders (the first territory's when there is none),
// cheapest first.
std::vector<ApplePricePoint> baseLadderOf(const std::vector<AppleTerritory>& territories)
{
    if (territories.empty()) {
        return {};
    }
    const auto usa = std::find_if(territories.begin(), territories.end(),
                                  [](const AppleTerritory& territory) { return territory.countryCode == "USA"; });
    return sortLadder((usa != territories.end() ? *usa : territories.front()).points);
}

UrlQuery pageQuery(const std::string& pageToken)
{
    UrlQuery query{{"pageSize", std::string(kPageSize)}};
    if (!pageToken.empty()) {
        query.emplace_back("pageToken", pageToken);
    }
    return query;
}

std::string oneTimeProductsUrl(const GoogleAuthorizedClient& client, std::string_view packageName,
                               const std::string& pageToken)
{
    return client.androidPublisherUrl(packageName, "/oneTimeProducts", pageQuery(pageToken));
}

template <typename T>
void append(std::vector<T>& to, std::vector<T> items)
{
    to.insert(to.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
}

QCoro::Task<GooglePage<GoogleSubscription>> listSubscriptionsPage(std::shared_ptr<GoogleAuthorizedClient> client,
                                                                  std::string packageName, std::string pageToken)
{
    const Json body
        = co_await client->getJson(client->androidPublisherUrl(packageName, "/subscriptions", pageQuery(pageToken)));
    co_return googleSubscriptionsPageFromJson(body);
}

// Every item of a list, page after page, or a failure: never a shorter list. Google ends a list
// by leaving the token out; a token handed back a second time would never end it, and a page
// after the first that fails leaves the rest unread (IncompleteReadError, naming how far it got).
template <typename T>
QCoro::Task<std::vector<T>>
readAllPages(std::shared_ptr<GoogleAuthorizedClient> client, std::string packageName, std::string collection,
             QCoro::Task<GooglePage<T>> (*readPage)(std::shared_ptr<GoogleAuthorizedClient>, std::string, std::string))
{
    std::vector<T> items;
    std::set<std::string> seenTokens;
    std::string pageToken;
    int pages = 0;
    do {
        GooglePage<T> page;
        std::exception_ptr failure;
        try {
            page = co_await readPage(client, packageName, pageToken);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            if (pages == 0 || isOwnerDestroyed(failure)) {
                std::rethrow_exception(failure);
            }
            throw IncompleteReadError(collection + " of " + packageName, pages, items.size(),
                                      IncompleteReadError::Stop::pageFailed, 0, failure);
        }
        ++pages;
        append(items, std::move(page.items));
        pageToken = std::move(page.nextPageToken);
        if (!pageToken.empty() && !seenTokens.insert(pageToken).second) {
            IncompleteReadError looped(collection + " of " + packageName, pages, items.size(),
                                       IncompleteReadError::Stop::loop);
            logWarning(kLog, looped.message());
            throw looped;
        }
    } while (!pageToken.empty());
    co_return items;
}

void logNoPackagesFound(const std::optional<std::string>& projectId)
{
    logError(kLog, "❌ ERROR: No packages found!");
    logError(kLog, "Fix one of these:");
    logError(kLog, "  1. Enable the Google Play Developer Reporting API for the service account's project:");
    logError(kLog,
             "     https://console.cloud.google.com/apis/library/playdeveloperreporting.googleapis.com"
                 + (projectId ? "?project=" + *projectId : std::string()));
    logError(kLog,
             "  2. Enter your package names in the connections screen, field \"Package Names (optional)\", "
             "separated by commas");
}

void logSubscriptionTroubleshooting()
{
    logInfo(kLog, "Possible causes:");
    logInfo(kLog, "  • the app has no subscriptions");
    logInfo(kLog, "  • the service account lacks the \"View app information\" permission in Play Console");
    logInfo(kLog, "  • the package name is wrong");
}

QCoro::Task<std::vector<StorePrice>> readCurrentPrices(std::shared_ptr<GoogleAuthorizedClient> client,
                                                       PricingEntity entity, std::string packageName,
                                                       std::string productId)
{
    std::vector<StorePrice> prices;
    const std::string escapedId = GoogleAuthorizedClient::escapePathParameter(productId);
    if (entity.type == EntityType::subscription) {
        const GoogleSubscription subscription = googleSubscriptionFromJson(
            co_await client->getJson(client->androidPublisherUrl(packageName, "/subscriptions/" + escapedId)));
        const std::string planId = trim(entity.basePlanId.value_or(""));
        bool planFound = false;
        for (const GoogleBasePlan& plan : subscription.basePlans) {
            if (planId.empty() || trim(plan.basePlanId) == planId) {
                planFound = true;
                appendStorePrices(plan.regionalConfigs, prices);
            }
        }
        // Prices of no plan would read as "no current prices" and let a write go ahead blind.
        if (!planId.empty() && !planFound) {
            throw StateError("Base plan " + planId + " was not found for product " + productId + ".");
        }
        co_return prices;
    }
    const GoogleOneTimeProduct product = googleOneTimeProductFromJson(
        co_await client->getJson(client->androidPublisherUrl(packageName, "/oneTimeProducts/" + escapedId)));
    if (!product.purchaseOptions.empty()) {
        appendStorePrices(
            selectPurchaseOption(productId, entity.purchaseOptionId, product.purchaseOptions).regionalConfigs, prices);
    }
    co_return prices;
}

}  // namespace

QCoro::Task<GoogleFetchResult> GooglePlayClient::fetchEntities(std::string connectionId)
{
    const Liveness::Token alive = liveness_.token();
    const std::vector<ApplePricePoint> baseLadder = baseLadderOf(assets_.loadAppleTerritories());
    const std::shared_ptr<GoogleAuthorizedClient> client = co_await getPublisherClient(connectionId);
    if (!alive.alive()) {
        co_return GoogleFetchResult{.entities = {}, .errors = {std::string(kClientClosed)}};
    }
    if (!client) {
        logError(kLog, kAuthClientFailed);
        co_return GoogleFetchResult{.entities = {}, .errors = {std::string(kAuthClientFailed)}};
    }
    const std::vector<std::string> packages = co_await catalogPackages(client, connectionId);
    GoogleFetchResult result;
    for (const std::string& packageName : packages) {
        if (!alive.alive()) {
            result.errors.emplace_back(kClientClosed);
            co_return result;
        }
        GoogleFetchResult package = co_await fetchPackageEntities(client, baseLadder, packageName);
        append(result.entities, std::move(package.entities));
        append(result.errors, std::move(package.errors));
    }
    const auto subscriptions = std::count_if(result.entities.begin(), result.entities.end(), [](const auto& entity) {
        return entity.type == EntityType::subscription;
    });
    logInfo(kLog,
            "Fetched " + std::to_string(subscriptions) + " subscription entities and "
                + std::to_string(result.entities.size() - static_cast<std::size_t>(subscriptions))
                + " one-time product entities");
    co_return result;
}

QCoro::Task<std::vector<std::string>> GooglePlayClient::catalogPackages(std::shared_ptr<GoogleAuthorizedClient> client,
                                                                        std::string connectionId)
{
    const Liveness::Token alive = liveness_.token();
    const std::optional<std::string> manualText
        = co_await readScopedToken(connectionId, kGooglePackagesLegacyKey, kGooglePackagesName);
    std::vector<std::string> packages;
    const auto add = [&packages](const std::string& name) {
        if (!name.empty() && std::find(packages.begin(), packages.end(), name) == packages.end()) {
            packages.push_back(name);
        }
    };
    for (const std::string& part : split(manualText.value_or(""), ",")) {
        add(trim(part));
    }
    if (!alive.alive()) {
        co_return packages;
    }
    const std::optional<std::string> projectId = co_await getProjectIdFromServiceAccount(connectionId);
    logInfo(kLog, "Project ID from service account: " + projectId.value_or("(none)"));
    if (projectId) {
        const std::vector<std::string> discovered = co_await discoverPackagesViaReporting(client, projectId);
        if (discovered.empty()) {
            logWarning(kLog, "WARNING: No packages discovered via Reporting API. Check service account permissions.");
        }
        std::for_each(discovered.begin(), discovered.end(), add);
    }
    if (packages.empty()) {
        logNoPackagesFound(projectId);
    }
    co_return packages;
}

QCoro::Task<GoogleFetchResult> GooglePlayClient::fetchPackageEntities(std::shared_ptr<GoogleAuthorizedClient> client,
                                                                      std::vector<ApplePricePoint> baseLadder,
                                                                      std::string packageName)
{
    const Liveness::Token alive = liveness_.token();
    ErrorLogger& errorLogger = errorLogger_;
    GoogleFetchResult result;
    const std::string notFound = "Package not found: " + packageName;
    std::exception_ptr failure;
    std::vector<GoogleSubscription> subscriptions;
    try {
        subscriptions = co_await listSubscriptionsForPackage(client, packageName);
    } catch (...) {
        failure = std::current_exception();
    }
    for (const GoogleSubscription& subscription : subscriptions) {
        append(result.entities, buildSubscriptionEntities(baseLadder, packageName, subscription));
    }
    if (failure) {
        const ReadFailure read = readFailure(failure);
        logError(kLog, "Error fetching subscriptions for " + packageName + ": " + read.text);
        logSubscriptionTroubleshooting();
        result.errors.push_back(
            read.isNotFound() ? notFound : "Error fetching subscriptions for " + packageName + ": " + read.text);
        if (!alive.alive()) {
            co_return result;
        }
        co_await errorLogger.logApiError(read.text, std::nullopt, "Google Play - Fetch Subscriptions Failed",
                                         "monetization.subscriptions.list(" + packageName + ")", read.statusCode,
                                         std::nullopt);
    }
    failure = nullptr;
    std::vector<GoogleOneTimeProduct> products;
    try {
        products = co_await listOneTimeProductsForPackage(client, packageName);
    } catch (...) {
        failure = std::current_exception();
    }
    for (const GoogleOneTimeProduct& product : products) {
        const std::string title = googleProductTitle(product.listings, trim(product.productId));
        append(result.entities, buildOneTimeProductEntities(baseLadder, packageName, product, title));
    }
    if (failure) {
        const ReadFailure read = readFailure(failure);
        logError(kLog, "Error fetching one-time products for " + packageName + ": " + read.text);
        if (read.isNotFound()
            && std::find(result.errors.begin(), result.errors.end(), notFound) == result.errors.end()) {
            result.errors.push_back(notFound);
        }
        if (alive.alive()) {
            co_await errorLogger.logApiError(read.text, std::nullopt, "Google Play - Fetch One-Time Products Failed",
                                             "monetization.onetimeproducts.list(" + packageName + ")", read.statusCode,
                                             std::nullopt);
        }
    }
    co_return result;
}

QCoro::Task<std::vector<GoogleSubscription>>
GooglePlayClient::listSubscriptionsForPackage(std::shared_ptr<GoogleAuthorizedClient> client, std::string packageName)
{
    return readAllPages<GoogleSubscription>(std::move(client), std::move(packageName), "the subscriptions",
                                            listSubscriptionsPage);
}

QCoro::Task<std::vector<GoogleOneTimeProduct>>
GooglePlayClient::listOneTimeProductsForPackage(std::shared_ptr<GoogleAuthorizedClient> client, std::string packageName)
{
    return readAllPages<GoogleOneTimeProduct>(std::move(client), std::move(packageName), "the one-time products",
                                              PageReader{listOneTimeProductsPageSafe});
}

QCoro::Task<GooglePage<GoogleOneTimeProduct>>
GooglePlayClient::listOneTimeProductsPageSafe(std::shared_ptr<GoogleAuthorizedClient> client, std::string packageName,
                                              std::string pageToken)
{
    const Json body = co_await client->getJson(oneTimeProductsUrl(*client, packageName, pageToken));
    try {
        co_return googleOneTimeProductsPageFromJson(body);
    } catch (const GoogleNullValueError&) {
        logWarning(kLog,
                   "⚠️  One-time products API returned malformed item(s) for " + packageName
                       + ". Retrying with null-safe parser.");
    }
    co_return co_await listOneTimeProductsPageViaRest(std::move(client), std::move(packageName), std::move(pageToken));
}

QCoro::Task<GooglePage<GoogleOneTimeProduct>>
GooglePlayClient::listOneTimeProductsPageViaRest(std::shared_ptr<GoogleAuthorizedClient> client,
                                                 std::string packageName, std::string pageToken)
{
    // Built apart from the co_await: GCC 12 mishandles a braced temporary inside one.
    HttpRequest request{.method = "GET", .url = oneTimeProductsUrl(*client, packageName, pageToken)};
    const HttpResponse response = co_await client->send(std::move(request));
    GooglePage<GoogleOneTimeProduct> page;
    if (response.status == 204) {
        co_return page;
    }
    if (response.status != 200) {
        throw GoogleApiException::fromResponse("Failed to list one-time products for " + packageName, response.status,
                                               response.body);
    }
    if (isBlank(response.body)) {
        co_return page;
    }
    const Json body = Json::parse(response.body, nullptr, false);
    if (!body.is_object()) {
        throw FormatError("Unexpected one-time products payload shape");
    }
    int skipped = 0;
    const auto items = body.find("oneTimeProducts");
    if (items != body.end() && items->is_array()) {
        for (const Json& item : *items) {
            try {
                page.items.push_back(googleOneTimeProductFromJson(item));
            } catch (const std::exception&) {
                ++skipped;
            }
        }
    }
    if (skipped > 0) {
        logWarning(kLog,
                   "⚠️  Skipped " + std::to_string(skipped) + " malformed one-time product item(s) for "
                       + packageName + ".");
    }
    page.nextPageToken = trim(textOrNumber(body.value("nextPageToken", Json())).value_or(""));
    co_return page;
}

QCoro::Task<std::optional<AppMetadata>> GooglePlayClient::fetchMetadataForPackage(std::string packageName)
{
    HttpRequest request{.method = "GET",
                        .url = endpoints_.playStoreWebBaseUrl + "/store/apps/details?id="
                            + GoogleAuthorizedClient::escapePathParameter(packageName) + "&hl=en&gl=US",
                        .headers = {{"User-Agent", std::string(kStorePageUserAgent)}},
                        .body = {},
                        .timeout = kStorePageTimeout};
    try {
        const HttpResponse response = co_await http_.send(std::move(request));
        if (response.status != 200 || isBlank(response.body)) {
            logWarning(kLog, "Store page of " + packageName + " not read: HTTP " + std::to_string(response.status));
            co_return std::nullopt;
        }
        const std::string rawTitle = storePageMetaContent(response.body, "og:title").value_or(packageName);
        co_return AppMetadata{.appId = packageName,
                              .displayName = storePageDisplayName(rawTitle, packageName),
                              .bundleId = packageName,
                              .platform = StorePlatform::google,
                              .iconAsset = storePageMetaContent(response.body, "og:image")};
    } catch (const std::exception& e) {
        logWarning(kLog, "Store page of " + packageName + " not read: " + errorText(e));
    }
    co_return std::nullopt;
}

QCoro::Task<std::vector<StorePrice>> GooglePlayClient::fetchCurrentPrices(PricingEntity entity)
{
    const std::vector<std::string> parts = split(entity.id, "|");
    if (parts.size() < 3) {
        logError(kLog, "ERROR: Invalid entity ID format: " + entity.id);
        co_return std::vector<StorePrice>{};
    }
    if (entity.type != EntityType::subscription && entity.type != EntityType::inAppPurchase) {
        co_return std::vector<StorePrice>{};
    }
    std::string packageName = entity.appId();
    std::string productId
        = entity.storeProductId && !isBlank(*entity.storeProductId) ? *entity.storeProductId : parts[2];
    std::shared_ptr<GoogleAuthorizedClient> client = co_await requirePublisherClient(entity.connectionId.value_or(""));
    // A write reads the prices first: a wait here is that write's.
    client->setWaitOwner(priceUpdateOperationId(entity));
    try {
        co_return co_await readCurrentPrices(std::move(client), std::move(entity), std::move(packageName),
                                             std::move(productId));
    } catch (const std::exception& e) {
        // The caller gets the failure: an empty list would read as "no current prices".
        logError(kLog, "ERROR fetching prices: " + errorText(e));
        throw;
    }
}

QCoro::Task<std::shared_ptr<GoogleAuthorizedClient>> GooglePlayClient::requirePublisherClient(std::string connectionId)
{
    const Liveness::Token alive = liveness_.token();
    std::shared_ptr<GoogleAuthorizedClient> client = co_await getPublisherClient(std::move(connectionId));
    if (!alive.alive()) {
        throw StateError(std::string(kClientClosed));
    }
    if (!client) {
        logError(kLog, "ERROR: Failed to create auth client");
        throw Exception("Failed to create auth client");
    }
    co_return client;
}

QCoro::Task<std::vector<StorePrice>> GooglePlayClient::fetchSellingRegions(PricingEntity entity)
{
    std::string packageName = entity.appId();
    if (isBlank(packageName)) {
        throw StateError("Invalid entity ID format: " + entity.id);
    }
    if (const auto known = sellingRegions_.find(packageName);
        known != sellingRegions_.end() && !known->second.empty()) {
        std::vector<StorePrice> regions = known->second;
        co_return regions;
    }
    std::shared_ptr<GoogleAuthorizedClient> client = co_await requirePublisherClient(entity.connectionId.value_or(""));
    std::vector<StorePrice> regions = co_await convertOneDollar(std::move(client), std::move(packageName));
    co_return regions;
}

}  // namespace ferrolin
