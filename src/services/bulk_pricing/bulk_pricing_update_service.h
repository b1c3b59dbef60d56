#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/date_time.h"
#include "logic/message_translator.h"
#include "models/bulk_pricing_preview.h"
#include "models/custom_strategy.h"
#include "services/apple/apple_client.h"
#include "services/pricing/ppp_compute_service.h"
#include "services/support/task_helpers.h"

namespace ferrolin {

class Clock;
class GoogleClient;

// The rows of one draft and the US base price they were computed from.
struct BulkPricingRowBuild {
    std::vector<TerritoryPricing> rows{};
    double requestedUsBasePrice = 0.0;
    // The matched ladder point's price for App Store products, the typed price for Google Play.
    double usedUsBasePrice = 0.0;
    // The ladder point's id, or "google_custom_" and the typed price.
    std::string basePricePointId{};
    // Google Play regions the computation priced that the write leaves out (upper-case alpha-3):
    // the store sells the product nowhere there, or no rate reaches the currency it sells in.
    std::set<std::string> leftOutTerritories{};

    bool operator==(const BulkPricingRowBuild&) const = default;
};

// The pricing rules shared by every product of one bulk run.
struct BulkPricingRules {
    std::optional<double> preferredEnding{};
    double minBasePrice = 0.0;
    bool useNearestRank = false;

    bool operator==(const BulkPricingRules&) const = default;
};

// What an apply tells of its way through the products, counted in steps: each product weighs its
// preview rows (at least one). Any member may be empty.
struct BulkApplyObserver {
    // Before the first product: the products to write and the steps they weigh together.
    std::function<void(int products, int totalSteps)> started{};
    // A product begins, `done` steps of the run behind it.
    std::function<void(const std::string& name, int done)> productStarted{};
    // The store reported rows of the product written: `done` counts them in; `territory` is the
    // App Store territory it named, if any.
    std::function<void(const std::string& name, int done, const std::optional<std::string>& territory)>
        productProgress{};
    // A product ended, written or not, `done` steps of the run behind it.
    std::function<void(const std::string& name, int done)> productFinished{};
    // Every product ran.
    std::function<void(const BulkPricingRunResult& result)> finished{};
};

// Reprices many products from typed US base prices: a preview computed against each product's
// current store prices, then an apply that writes the previewed rows product after product, as
// they are. A product whose store prices changed since the preview stops the apply: nothing of
// it or after it is written, and the caller builds a new preview. App Store products snap to price points; Google Play products take the exact prices,
// rounded to store-friendly values in each region's store currency. Holds no state between calls.
// True when both lists hold the same territories at the same currency and amount (1e-6).
[[nodiscard]] bool sameStorePrices(const std::vector<StorePrice>& shown, const std::vector<StorePrice>& now);

class BulkPricingUpdateService {
public:
    using PreviewProgress = std::function<void(int done, int total, const std::string& label)>;

    // One product as the run writes it: the item with its fresh rows, the App Store start date,
    // where each App Store territory written is reported, and for Google Play the US dollar rates
    // the preview checked its range at (units of each currency one dollar buys).
    struct ProductWrite {
        BulkPricingPreviewItem item{};
        DateTime startDate{};
        AppleClient::ProgressCallback onProgress{};
        ExchangeRates googleUsdRates{};
    };
    struct ProductWritten {
        bool written = false;  // the store took every row
        bool recorded = true;  // false: its change-history entry could not be stored
        // Not written: why, and whether the store took some of the rows.
        std::optional<BulkPricingWriteFailure> failure{};
    };
    // Writes and records one product: the product price writer, which this run does not own.
    using WriteProduct = std::function<QCoro::Task<ProductWritten>(ProductWrite write)>;

    // The dependencies are not owned and must outlive the service and its tasks. `translate`
    // gives the preview's texts.
    BulkPricingUpdateService(LocalAssetRepository& assets, ExchangeRateRepository& rates, PppComputer computer,
                             AppleClient& apple, GoogleClient& google, const Clock& clock, MessageTranslator translate);

    // The first catalogue entity of the draft's platform, type, app, product, connection (when
    // given), base plan and purchase option (when given); ids compare trimmed. Pure over its
    // arguments, so an import may match a whole template on a worker thread.
    [[nodiscard]] static std::optional<PricingEntity> findEntity(const BulkPricingTemplateDraft& draft,
                                                                 const std::vector<PricingEntity>& entities);

    // Computes the draft's rows from its US base price, against `storePrices` when there are any.
    // Throws StateError for a missing or non-positive price, an unusable US ladder or a custom
    // strategy that is not in `strategies`; the computation's and the exchange rates' failures
    // propagate.
    [[nodiscard]] QCoro::Task<BulkPricingRowBuild>
    buildRowsForDraft(std::vector<CustomStrategy> strategies, BulkPricingTemplateDraft draft, PricingEntity entity,
                      std::vector<StorePrice> storePrices, BulkPricingRules rules);

    // One item per enabled draft, ready with its changed rows or an error; never fails as a whole.
    [[nodiscard]] QCoro::Task<BulkPricingPreview> buildPreview(std::vector<CustomStrategy> strategies,
                                                               std::vector<BulkPricingTemplateDraft> drafts,
                                                               std::vector<PricingEntity> entities,
                                                               PreviewProgress onProgress, BulkPricingRules rules);

    // Writes the ready items one after another through `writeProduct`, exactly as previewed,
    // telling `observer` how far the run is. A product whose store prices are no longer those of
    // the preview ends the run there (storeChanged). A product's failure is counted and listed
    // with its reason, and the run goes on; a product written whose record failed stays updated
    // and is listed as unrecorded. The preview is shared, not copied: it may hold tens of
    // thousands of items.
    [[nodiscard]] QCoro::Task<BulkPricingRunResult> applyPreview(std::shared_ptr<const BulkPricingPreview> preview,
                                                                 WriteProduct writeProduct, BulkApplyObserver observer);

private:
    // Units of each currency one US dollar buys, for Google Play's top in each currency; none when
    // they cannot be loaded, and each currency keeps the bound of any currency.
    [[nodiscard]] QCoro::Task<ExchangeRates> googleRangeRates();
    // The product's current store prices; a read that fails throws.
    [[nodiscard]] QCoro::Task<std::vector<StorePrice>> currentPricesOf(PricingEntity entity);
    // The write of one product, its App Store territories reported as steps of the run.
    [[nodiscard]] ProductWrite productWrite(const BulkPricingPreviewItem& item, const BulkApplyObserver& observer,
                                            int done, int weight) const;
    // The rows a Google Play write can carry, and the regions it leaves out.
    struct GoogleRestatement {
        std::vector<TerritoryPricing> rows{};
        std::set<std::string> leftOut{};
    };
    [[nodiscard]] QCoro::Task<GoogleRestatement> restateForGoogle(std::vector<TerritoryPricing> rows,
                                                                  const std::vector<StorePrice>& storePrices,
                                                                  std::optional<double> preferredEnding);

    LocalAssetRepository& assets_;
    ExchangeRateRepository& rates_;
    PppComputeService compute_;
    AppleClient& apple_;
    GoogleClient& google_;
    const Clock& clock_;
    MessageTranslator translate_;
    Liveness liveness_{"BulkPricingUpdateService"};  // last, so that it dies first
};

}  // namespace ferrolin
