// The bulk pricing controller's template import and export.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "foundation/clock.h"
#include "foundation/errors.h"
#include "logic/bulk_pricing_template_service.h"
#include "logic/change_history/store_write_audit.h"
#include "logic/pricing_strategies/pricing_strategy_options.h"
#include "logic/product_write_operation.h"
#include "models/bulk_pricing_preview.h"
#include "models/dashboard_snapshot.h"
#include "services/apple/apple_client.h"
#include "services/apple/upcoming_changes_repository.h"
#include "services/bulk_pricing/bulk_pricing_update_service.h"
#include "services/google/google_client.h"
#include "services/platform/file_picker.h"
#include "services/platform/save_file_dialog.h"
#include "services/progress_service.h"
#include "services/support/off_thread.h"
#include "services/support/safe_error_service.h"
#include "services/support/sleeper.h"
#include "services/support/time_slice.h"
#include "state/app_preferences_controller.h"
#include "state/app_scope.h"
#include "state/audit_log_controller.h"
#include "state/bulk_pricing/bulk_controller_notices.h"
#include "state/bulk_pricing/bulk_pricing_screen_controller.h"
#include "state/computed.h"
#include "state/connections_controller.h"
#include "state/custom_strategies_controller.h"
#include "state/pricing_entities_controller.h"
#include "state/product_prices/product_price_writer.h"
#include "state/state_cell.h"
#include "state/watch.h"

namespace ferrolin {

using namespace bulk_notices;

namespace {

// A template as read on the worker thread: its drafts and row problems, the prices it gives the
// workspace's rows, and how many of its enabled drafts name a product of the catalogue.
struct TemplateReading {
    BulkPricingTemplateParseResult parsed{};
    std::map<std::string, std::string> prices{};
    long long enabledCount = 0;
    long long matchedCount = 0;
};

TemplateReading readTemplate(const std::string& bytes, const std::vector<BulkProductRow>& rows,
                             const std::vector<PricingEntity>& entities)
{
    TemplateReading read{.parsed = BulkPricingTemplateService().parseCsv(bytes)};
    read.prices = pricesFromDrafts(read.parsed.drafts, rows);
    for (const BulkPricingTemplateDraft& draft : read.parsed.drafts) {
        if (draft.enabled) {
            ++read.enabledCount;
            read.matchedCount += BulkPricingUpdateService::findEntity(draft, entities) ? 1 : 0;
        }
    }
    if (read.enabledCount > 0 && read.matchedCount == 0) {
        // The file is refused: its rows are let go here rather than on the event thread.
        read.parsed = {};
        read.prices = {};
    }
    return read;
}

}  // namespace

QCoro::Task<> BulkPricingScreenController::importTemplate()
{
    if (busy_) {
        co_return;
    }
    const Liveness::Token alive = liveness_.token();
    const std::uint64_t storeSwitch = storeSwitches_;
    FilePickRequest request{.title = translated("bulk_pricing.buttons.import_template"),
                            .extension = "csv",
                            .maxBytes = BulkPricingTemplateService::kMaxFileBytes};
    const std::optional<PickedFile> file = co_await scope_.filePickerProvider().pickFile(std::move(request));
    if (!alive.alive() || !file || busy_) {
        co_return;
    }
    // The preview shown stays until the file's own replaces it: the page does not lose it, and
    // move, while the file is read.
    busy_ = true;
    emit changed();

    ProgressService& progress = scope_.progressServiceProvider();
    const std::string id = operationId("bulk_template_import_");
    std::optional<BulkNotice::Kind> failure;
    std::optional<BulkPricingTemplateRefusal> refusal;
    try {
        const BulkPricingTemplateService templates;
        if (file->tooLarge) {
            templates.checkFileSize(file->size);
        }
        // The reader refuses rows that are not valid UTF-8, naming them, rather than guessing. A
        // file of up to 20 MB takes a while to read and to match against the catalogue: that runs
        // on a worker thread, over its own copies, under the progress card, so the window keeps
        // answering.
        progress.startOperation(id, translated("bulk_pricing.buttons.import_template"),
                                {.totalSteps = 1, .isForeground = false});
        const std::vector<PricingEntity>* known = scope_.pricingEntitiesProvider().state().dataOrNull();
        QCoro::Task<TemplateReading> reading = offThread<TemplateReading>(
            [bytes = file->bytes, rows = rows_, entities = known ? *known : std::vector<PricingEntity>{}] {
                return readTemplate(bytes, rows, entities);
            });
        TemplateReading read = co_await std::move(reading);
        if (!alive.alive()) {
            co_return;
        }
        if (read.enabledCount > 0 && read.matchedCount == 0) {
            // Nothing of the file is in the catalogue: a preview would list every row as an
            // error and update nothing, so the file is refused and nothing it holds is kept.
            throw BulkPricingTemplateError(
                {.reason = BulkPricingTemplateRefusal::Reason::noKnownProducts, .count = read.enabledCount},
                "No product of the template is in the catalogue.");
        }
        BulkPricingTemplateParseResult& parsed = read.parsed;
        // A preview belongs to the store the page shows: the other store's rows are never in it,
        // nor written, and are said once, counted.
        const std::size_t drafted = parsed.drafts.size();
        std::erase_if(parsed.drafts,
                      [this](const BulkPricingTemplateDraft& draft) { return draft.platform != platform_; });
        const std::size_t otherStore = drafted - parsed.drafts.size();
        for (auto& [rowKey, text] : read.prices) {
            priceTexts_[rowKey] = text;
        }
        pricedCount_ = drafts().drafts.size();
        followRulesKind();
        emit changed();

        SummedPreview preview = co_await previewUnder(id, std::move(parsed.drafts));
        if (!alive.alive()) {
            co_return;
        }
        const std::vector<BulkCount> counts{
            {preview.summary->changedProducts, "bulk_pricing.counts.products_to_update"},
            {preview.summary->territoryChanges, territoryChangesCountKey(platform_)}};
        // Every row problem is said in the user's language, in slices: a file may have tens of
        // thousands of them.
        std::vector<std::string> warnings;
        warnings.reserve(parsed.problems.size() + 1);
        if (otherStore > 0) {
            const char* store = platform_ == StorePlatform::apple ? "play_store" : "app_store";
            warnings.push_back(translate_("bulk_pricing.messages.other_store_rows",
                                          {{"count", std::to_string(otherStore)}, {"store", translated(store)}}));
        }
        TimeSlice slice;
        for (const BulkPricingTemplateRowProblem& problem : parsed.problems) {
            if (slice.spent()) {
                co_await slice.nextTurn();
                if (!alive.alive()) {
                    co_return;
                }
            }
            const UserText text = templateProblemText(problem);
            warnings.push_back(translate_(text.key, text.args));
        }
        showPreview(std::move(preview), std::move(warnings), storeSwitch);
        notify({.kind = BulkNotice::Kind::success, .counts = counts});
    } catch (const BulkPricingTemplateError& error) {
        // A refused file is said in the warning, with why and what to do; its reading card goes.
        if (!alive.alive()) {
            co_return;
        }
        progress.removeOperation(id);
        refusal = error.refusal();
    } catch (const FormatError&) {
        if (!alive.alive()) {
            co_return;
        }
        progress.removeOperation(id);
        failure = BulkNotice::Kind::warning;
    } catch (...) {
        progress.completeOperation(id, ProgressOutcome::failed, std::nullopt,
                                   translated("bulk_pricing.buttons.import_template"));
        failure = BulkNotice::Kind::error;
    }
    if (!alive.alive()) {
        co_return;
    }
    if (refusal || failure) {
        // Whatever the file did not replace goes with it.
        clearPreview();
        warnings_.clear();
    }
    if (refusal) {
        notify({.kind = BulkNotice::Kind::warning, .title = templateRefusalText(*refusal)});
    }
    finish(busy_, failure.has_value(), failure.value_or(BulkNotice::Kind::error));
}

QCoro::Task<> BulkPricingScreenController::exportTemplate()
{
    if (exporting_) {
        co_return;
    }
    const Liveness::Token alive = liveness_.token();
    exporting_ = true;
    emit changed();

    ProgressService& progress = scope_.progressServiceProvider();
    const std::string id = operationId("bulk_template_export_");
    bool failed = false;
    try {
        const std::vector<BulkPricingTemplateProduct> products
            = exportProducts(rows_, priceTexts_, strategyKey_, storeUsPrices_);
        const std::string title = translated("bulk_pricing.titles.exporting_template");
        progress.startOperation(
            id, title,
            {.description = countLabels({{static_cast<int>(products.size()), kProducts}}, translate_),
             .totalSteps = 1,
             .isForeground = false});
        progress.updateProgress(id, 1, {.description = title});
        SaveFileRequest request{.title = title,
                                .suggestedName = "bulk_pricing_template.csv",
                                .extension = "csv",
                                .bytes = BulkPricingTemplateService().buildCsv(products)};
        const std::optional<std::string> path = co_await scope_.saveFileDialogProvider().save(std::move(request));
        if (path) {
            // Finished, the card goes by what it did: "Exporting template" is no longer true.
            const std::string exported = translated("bulk_pricing.messages.template_exported");
            progress.completeOperation(id, ProgressOutcome::succeeded,
                                       countLabels({{static_cast<int>(products.size()), kProducts}}, translate_),
                                       exported);
            if (alive.alive()) {
                notify(notice(BulkNotice::Kind::success, "bulk_pricing.messages.template_exported"));
            }
        } else {
            // Nothing was exported, so no card says it was.
            progress.removeOperation(id);
        }
    } catch (...) {
        // The card names what failed in words ("Exporting template" is no longer true); its badge
        // says it failed, and the page's notice what to do.
        progress.completeOperation(id, ProgressOutcome::failed, std::nullopt, translated("export_csv"));
        failed = true;
    }
    if (!alive.alive()) {
        co_return;
    }
    finish(exporting_, failed);
}

}  // namespace ferrolin
