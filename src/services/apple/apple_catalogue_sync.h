#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/date_time.h"
#include "foundation/json.h"
#include "models/ladder_values.h"
#include "models/pricing_enums.h"
#include "models/pricing_models_fwd.h"
#include "services/apple/apple_fetch_result.h"
#include "services/support/task_helpers.h"

namespace ferrolin {

class AppleTransport;
class Clock;
class HttpClient;
class LocalAssetRepository;

// Reads the catalogue of one App Store Connect account with a token the caller signed: every app
// by name, each app's subscriptions (through its groups), in-app purchases and non-renewing
// subscriptions, and app price, and each app's icon from the public store lookup. Only the app
// list and the ladder asset can fail the read; an app's subscriptions, in-app purchases or app
// price that cannot be read are logged under "AppleClient" and named in the result's unread
// parts, so that the caller keeps what it knew of them. An icon that cannot be read is left out.
class AppleCatalogueSync {
public:
    static constexpr std::chrono::seconds kIconLookupTimeout{5};

    // The dependencies are not owned and must outlive the reader. `lookupBaseUrl` is the public
    // store lookup's scheme and host without a trailing "/".
    AppleCatalogueSync(AppleTransport& transport, HttpClient& http, LocalAssetRepository& assets, const Clock& clock,
                       std::string lookupBaseUrl);

    // One read of the whole catalogue. The product reads of all apps run at once, and so do the
    // icon lookups; the entities keep app order.
    [[nodiscard]] QCoro::Task<AppleFetchResult> fetchCatalogue(std::string token);

    // The base territory's ladder every entity of a sync carries: the "USA" territory of the
    // subscription ladders, else the first one, else an empty "USA" one; points by price.
    [[nodiscard]] static AppleTerritory baseLadder(const std::vector<AppleTerritory>& territories);

    // An auto-renewable subscription resource as an entity; none without a product id or id.
    [[nodiscard]] static std::optional<PricingEntity>
    mapSubscriptionEntity(const AppleTerritory& baseLadder, const std::string& bundleId, const Json& subscription);

    // The entity type of an "inAppPurchaseType"; none for auto-renewable subscriptions, which the
    // catalogue takes from the subscription groups.
    [[nodiscard]] static std::optional<EntityType> mapInAppPurchaseType(std::string_view type);

    // Whether an answer of an app's manual prices has an entry in effect today (the US Pacific
    // date, as App Store Connect judges) at a price point priced above 0.
    [[nodiscard]] static bool hasActivePaidAppPrice(const Json& manualPrices, const DateTime& now);
    // An entry starting after today is not in effect; one ending today still is.
    [[nodiscard]] static bool isAppPriceActive(const Json& attributes, const DateTime& now);
    // The calendar date ("YYYY-MM-DD") of a date or date-time text: as written without a zone,
    // in UTC with one; none for anything else.
    [[nodiscard]] static std::optional<std::string> parseAppleDate(const Json& value);

    // The app's icon URL from the public store lookup (512 px, else 100 px); none when the lookup
    // fails, times out after 5 s or knows no such app.
    [[nodiscard]] QCoro::Task<std::optional<std::string>> fetchAppIconUrl(std::string bundleId);

private:
    struct App {
        std::string id;
        std::string bundleId;
        std::string name;
    };

    // An app's products, and the parts of them that could not be read.
    struct AppProducts {
        std::vector<PricingEntity> entities;
        std::vector<AppleUnreadCataloguePart> unreadParts;
    };

    [[nodiscard]] QCoro::Task<AppProducts> fetchProductsForApp(App app, AppleTerritory baseLadder, std::string token);
    // One part of an app's products: what the read gives, or, when it fails (logged as
    // "<failurePrefix><error>"), nothing and the part as unread.
    [[nodiscard]] static QCoro::Task<AppProducts> readPart(QCoro::Task<std::vector<PricingEntity>> read,
                                                           AppleUnreadCataloguePart part, std::string failurePrefix);
    [[nodiscard]] QCoro::Task<std::vector<PricingEntity>>
    fetchSubscriptions(std::string appId, AppleTerritory baseLadder, std::string bundleId, std::string token);
    [[nodiscard]] QCoro::Task<std::vector<PricingEntity>>
    fetchInAppPurchases(std::string appId, AppleTerritory baseLadder, std::string bundleId, std::string token);
    // The app price entity; none when the app has no price schedule. Other failures propagate.
    [[nodiscard]] QCoro::Task<std::vector<PricingEntity>> fetchAppPriceEntities(App app, AppleTerritory baseLadder,
                                                                                std::string token);
    [[nodiscard]] QCoro::Task<AppMetadata> fetchMetadata(App app);
    [[nodiscard]] QCoro::Task<std::optional<std::string>> lookUpAppIconUrl(std::string bundleId);

    AppleTransport& transport_;
    HttpClient& http_;
    LocalAssetRepository& assets_;
    const Clock& clock_;
    std::string lookupBaseUrl_;
    Liveness liveness_{"AppleCatalogueSync"};  // last, so that it dies first
};

}  // namespace ferrolin
