#include "state/pricing_editor/audit_entry_details_model.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "foundation/asset_bundle.h"
#include "foundation/locale_format.h"
#include "foundation/text.h"
#include "logic/audit_log_export_service.h"
#include "logic/change_history/audit_entry_view_model.h"
#include "logic/change_history/audit_lookup.h"
#include "logic/pricing_editor/editor_store_write_rules.h"
#include "logic/pricing_editor/pricing_editor_rules.h"
#include "logic/territory_names.h"
#include "services/platform/save_file_dialog.h"
#include "services/progress_service.h"
#include "services/support/safe_error_service.h"
#include "state/app_scope.h"
#include "state/audit_log_controller.h"
#include "state/pricing_editor/editor_store_writer.h"
#include "state/watch.h"

namespace ferrolin {

namespace {

constexpr const char* kTerritoriesAsset = "assets/data/apple_territories.json";
constexpr const char* kConfirmTitle = "pricing.rollback_confirm_title";
constexpr const char* kConfirmBody = "pricing.rollback_confirm_body";
constexpr const char* kNamesAndMore = "feature_ux.review.territories_and_more";
// Enough names to recognise the write; the count says the rest.
constexpr std::size_t kNamesShown = 5;

}  // namespace

AuditEntryDetailsModel::AuditEntryDetailsModel(AppScope& scope, PricingEntity product, PriceHistoryItem item,
                                               QPointer<EditorMessageSink> sink, QObject* parent)
    : Observable(parent)
    , scope_(scope)
    , product_(std::move(product))
    , details_(std::move(item), product_.platform)
    , sink_(std::move(sink))
    , prices_(scope.productStorePricesProvider().watch(product_))
{
    // The CSV's previous change dates come from the loaded pages: start reading them now.
    (void)scope.auditLogProvider();
    // A missing or broken territory table only costs names: the question then names codes.
    try {
        territoryNames_ = auditTerritoryNames(scope.assets().loadString(kTerritoriesAsset));
    } catch (const std::exception&) { }
    watch(*prices_, this, [this] { emit changed(); });
    connect(&scope.progressServiceProvider(), &ProgressService::changed, this, [this] { emit changed(); });
}

AuditEntryDetailsModel::~AuditEntryDetailsModel() = default;

void AuditEntryDetailsModel::toggle(const AuditLogChange& change)
{
    details_.toggle(change);
    emit changed();
}

void AuditEntryDetailsModel::toggleAll()
{
    details_.toggleAll();
    emit changed();
}

const std::vector<StorePrice>* AuditEntryDetailsModel::storePrices() const
{
    return prices_->value().dataOrNull();
}

bool AuditEntryDetailsModel::storePricesLoading() const
{
    return prices_->value().isLoading();
}

bool AuditEntryDetailsModel::operationRunning() const
{
    return scope_.progressServiceProvider().getActiveOperationFamily(priceUpdateOperationId(product_)).has_value();
}

PriceRollbackGate AuditEntryDetailsModel::rollbackGate() const
{
    return details_.rollbackGate(storePrices() != nullptr, rollingBack_ || operationRunning());
}

bool AuditEntryDetailsModel::canRollback() const
{
    const PriceRollbackGate gate = rollbackGate();
    return !closed_ && (gate == PriceRollbackGate::ready || gate == PriceRollbackGate::storePricesMissing);
}

std::optional<PriceRollbackConfirmation> AuditEntryDetailsModel::rollbackConfirmation() const
{
    const std::vector<StorePrice>* prices = storePrices();
    if (prices == nullptr) {
        return std::nullopt;
    }
    const std::vector<TerritoryPricing> rows = buildGoogleRollbackRows(details_.selectedChanges(), *prices);
    if (rows.empty()) {
        return std::nullopt;
    }
    const std::string locale = formatLocale();
    std::string names;
    for (std::size_t i = 0; i < rows.size() && i < kNamesShown; ++i) {
        names += (i == 0 ? "" : ", ") + territoryLabel(rows[i].iso3Code, territoryNames_, locale).name;
    }
    if (rows.size() > kNamesShown) {
        names = scope_.messageTranslatorProvider()(
            kNamesAndMore, {{"names", names}, {"count", std::to_string(rows.size() - kNamesShown)}});
    }
    return PriceRollbackConfirmation{.title = UserText{kConfirmTitle, {{"count", std::to_string(rows.size())}}},
                                     .message = UserText{kConfirmBody, {{"regions", names}}}};
}

std::optional<StorePriceUpdateRowStatus> AuditEntryDetailsModel::rollbackOutcome(const AuditLogChange& change) const
{
    const auto found = rollbackOutcomes_.find(upperTrimmed(change.countryCode));
    if (found == rollbackOutcomes_.end()) {
        return std::nullopt;
    }
    return found->second;
}

void AuditEntryDetailsModel::show(const UserText& message, EditorMessageTone tone) const
{
    if (!closed_ && sink_) {
        sink_->showEditorMessage(message, tone);
    }
}

QCoro::Task<> AuditEntryDetailsModel::download()
{
    if (downloading_ || closed_ || details_.changes().empty()) {
        co_return;
    }
    const Liveness::Token alive = liveness_.token();
    downloading_ = true;
    emit changed();
    std::optional<std::string> path;
    std::optional<std::string> failureCode;
    try {
        const std::vector<AuditLogEntry>* loaded = scope_.auditLogProvider().state().valueOrNull();
        const std::vector<AuditLogExportRow> rows = withStoredTextsInWords(
            priceHistoryExportRows(details_, product_, loaded != nullptr ? *loaded : std::vector<AuditLogEntry>{}),
            scope_.messageTranslatorProvider());
        // Named before the wait: GCC 12 destroys a braced temporary in a co_await expression twice.
        SaveFileRequest request{.title
                                = scope_.messageTranslatorProvider()("feature_ux.audit.titles.download_changes", {}),
                                .suggestedName = priceHistoryFileName(product_),
                                .extension = "csv",
                                .bytes = AuditLogExportService().buildCsv(rows)};
        path = co_await scope_.saveFileDialogProvider().save(std::move(request));
    } catch (const std::exception& error) {
        failureCode = SafeErrorService::sanitize(error).code;
    }
    if (!alive.alive()) {
        co_return;
    }
    downloading_ = false;
    emit changed();
    if (failureCode) {
        show(UserText{"feature_ux.audit.errors.download_failed", {{"error", *failureCode}}}, EditorMessageTone::error);
    } else if (path) {
        show(path->empty() ? UserText{"feature_ux.audit.messages.downloaded", {}}
                           : UserText{"feature_ux.audit.messages.downloaded_to", {{"path", *path}}},
             EditorMessageTone::success);
    }
}

QCoro::Task<> AuditEntryDetailsModel::rollback()
{
    if (!canRollback()) {
        co_return;
    }
    const std::vector<StorePrice>* prices = storePrices();
    if (prices == nullptr) {
        if (const std::optional<UserText> message = priceRollbackGateMessage(PriceRollbackGate::storePricesMissing)) {
            show(*message, EditorMessageTone::info);
        }
        co_return;
    }
    const Liveness::Token alive = liveness_.token();
    rollingBack_ = true;
    emit changed();
    // Shared with the request: the writer may answer after the model has gone.
    auto answer = std::make_shared<std::optional<StorePriceUpdateResult>>();
    GoogleRollbackRequest request{.entity = product_,
                                  .changes = details_.selectedChanges(),
                                  .storePrices = *prices,
                                  .onStoreResult
                                  = [answer](const StorePriceUpdateResult& result) { *answer = result; }};
    // The writer reports progress, success and failure itself, to the page that outlives the sheet.
    EditorStoreWriter writer(scope_);
    QCoro::Task<bool> task = writer.rollbackGooglePricesFromAudit(std::move(request), sink_);
    const bool written = co_await std::move(task);
    if (!alive.alive()) {
        co_return;
    }
    rollingBack_ = false;
    if (written || !answer->has_value() || (*answer)->rowResults.empty()) {
        close();
        co_return;
    }
    // Some regions were refused: the sheet stays, and each sent region says how it went.
    rollbackOutcomes_.clear();
    for (const StorePriceUpdateRowResult& row : (*answer)->rowResults) {
        rollbackOutcomes_[upperTrimmed(row.iso3Code)] = row.status;
    }
    emit changed();
}

void AuditEntryDetailsModel::close()
{
    if (closed_) {
        return;
    }
    closed_ = true;
    emit changed();
    emit closeRequested();
}

}  // namespace ferrolin
