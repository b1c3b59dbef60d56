#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/date_time.h"
#include "logic/message_translator.h"
#include "logic/pricing_editor/editor_store_write_rules.h"
#include "models/apple_introductory_offer.h"
#include "models/audit_log_change.h"
#include "models/ladder_values.h"
#include "models/pricing_entity.h"
#include "models/pricing_models.h"
#include "models/store_price.h"
#include "models/store_price_update_result.h"
#include "models/user_text.h"
#include "services/apple/apple_client.h"
#include "services/support/task_helpers.h"
#include "state/product_prices/product_price_writer.h"

namespace ferrolin {

class AppScope;

// How a message of a write reads to the user.
enum class EditorMessageTone { info, success, warning, error };

enum class WriteOutcomeTone;
// How an outcome's words read as a message of the page.
[[nodiscard]] EditorMessageTone editorTone(WriteOutcomeTone tone);

// Where a write shows its short messages: the page that started it. The writer holds it by
// QPointer, so a page closed while its write runs simply gets no message.
class EditorMessageSink : public QObject {
public:
    using QObject::QObject;
    virtual void showEditorMessage(const UserText& message, EditorMessageTone tone) = 0;
    // A write's outcome: its sentence and the sentences after it (counts, the reason, what to do).
    // By default only the sentence.
    virtual void showEditorOutcome(const UserText& message, const std::vector<UserText>& details,
                                   EditorMessageTone tone);
};

// A standard write to either store: the requests the user reviewed, sent as they are, and what
// the change-history entry records beside them. A Google Play write's rows are in each region's
// store currency.
struct StoreWriteRequest {
    PricingEntity entity{};
    std::optional<double> basePriceUsd{};
    std::optional<std::string> changeSetId{};
    std::string strategyLabel{};
    std::string operationId{};
    EditorWriteRequests write{};
    std::vector<StorePrice> storePrices{};                // the change history's old-price fallback
    std::map<std::string, std::string> territoryNames{};  // ISO3 → name
};
using AppleStoreWriteRequest = StoreWriteRequest;
using GoogleStoreWriteRequest = StoreWriteRequest;

// A revert of scheduled App Store prices in the chosen territories (upper-case alpha-3).
struct AppleRevertRequest {
    PricingEntity entity{};
    std::string operationId{};
    std::set<std::string> territories{};
};

// An introductory-offer write of an App Store auto-renewable subscription: the offer mode's
// state as the page holds it when the user updates.
struct AppleIntroOfferWriteRequest {
    PricingEntity entity{};
    // The territories where the target plan sells; none: no restriction.
    std::optional<std::set<std::string>> planTerritories{};
    std::optional<double> basePriceUsd{};
    std::optional<PricingComputation> introSuggestions{};
    AppleIntroductoryOfferConfiguration introConfiguration{};
    std::vector<AppleIntroductoryOffer> planOffers{};  // the live offers of the target plan
    bool introSuggestionsEnabled = false;
    std::string strategyLabel{};
    std::map<std::string, std::vector<ApplePricePoint>> ladders{};  // ISO3 → ascending points
    std::map<std::string, std::string> introOverrides{};            // ISO3 → price point id
    std::map<std::string, std::string> territoryNames{};            // ISO3 → name
    // ISO3 → the territory's currency: what an offer made where none was live is audited in.
    std::map<std::string, std::string> territoryCurrencies{};
};

// A Google Play rollback of history changes to their old prices (see state/product_prices/audit_rollback.h).
struct GoogleRollbackRequest {
    PricingEntity entity{};
    std::vector<AuditLogChange> changes{};
    std::vector<StorePrice> storePrices{};
    // Hears the store's answer for each region sent, when the write reached the store, so that
    // the sheet that asked can show each region's outcome.
    std::function<void(const StorePriceUpdateResult&)> onStoreResult{};
};

// The editor's steps around its store writes: what it sends, what the page hears, the review it
// asks for. The writes themselves (operation, change-history entry, refreshed store data) are the
// scope's one ProductPriceWriter's, which runs them to their end after the page has closed; only
// the page's messages depend on the page. What the page and the card are told of a price write is
// its outcome (logic/change_history/write_outcome.h) in the words of the one table. A product is
// written by one operation at a time: nothing starts while an operation of the product's family
// runs. Each call never throws and is true only when the store took everything.
class EditorStoreWriter : public QObject {
public:
    struct Options {
        // A direct-download macOS build never asks for a review. Default: the build's flavour.
        std::optional<bool> directDownloadMacOS{};
    };

    // The scope is not owned and must outlive the writer.
    explicit EditorStoreWriter(AppScope& scope, QObject* parent = nullptr);
    EditorStoreWriter(AppScope& scope, Options options, QObject* parent = nullptr);
    ~EditorStoreWriter() override;

    [[nodiscard]] QCoro::Task<bool> updateApplePrices(AppleStoreWriteRequest request, QPointer<EditorMessageSink> sink);
    [[nodiscard]] QCoro::Task<bool> updateGooglePrices(GoogleStoreWriteRequest request,
                                                       QPointer<EditorMessageSink> sink);
    // True when every chosen scheduled price was deleted.
    [[nodiscard]] QCoro::Task<bool> revertAppleUpcomingChanges(AppleRevertRequest request,
                                                               QPointer<EditorMessageSink> sink);
    [[nodiscard]] QCoro::Task<bool> rollbackGooglePricesFromAudit(GoogleRollbackRequest request,
                                                                  QPointer<EditorMessageSink> sink);
    // Writes the offers under the editor's plain operation id, without a review: the suggested
    // and chosen offer prices of the plan's territories, with the configuration. A failure is
    // audited as the client reports it: the territories it names as failed failed, those it did
    // not attempt were skipped, the others were written; a failure naming none failed them all.
    // True only when the store took offers and nothing failed.
    [[nodiscard]] QCoro::Task<bool> updateAppleIntroductoryOffers(AppleIntroOfferWriteRequest request,
                                                                  QPointer<EditorMessageSink> sink);

    // The rows a running write of this operation sends, in order; null when none runs.
    [[nodiscard]] const std::vector<TerritoryPricing>* rowsInFlight(const std::string& operationId) const;

private:
    [[nodiscard]] ProductPriceWriter& writer() const;
    [[nodiscard]] std::string translate(const UserText& text) const;
    [[nodiscard]] bool finishPriceWrite(const ProductPriceWriteResult& outcome, StorePlatform platform,
                                        const std::optional<std::string>& effectiveDate,
                                        const QPointer<EditorMessageSink>& sink);
    // A change-history entry that could not be stored is shown as a warning; the write stands.
    static void tellUnrecorded(bool recorded, const QPointer<EditorMessageSink>& sink);
    void refreshStoreData(const PricingEntity& entity, bool upcomingChanges);
    void refreshIntroductoryOffers(const PricingEntity& entity);
    void requestReview();

    AppScope& scope_;
    Options options_;
    MessageTranslator translator_;
    Liveness liveness_{"EditorStoreWriter"};  // last, so that it dies first
};

}  // namespace ferrolin
