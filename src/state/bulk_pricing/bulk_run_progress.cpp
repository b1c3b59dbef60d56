#include "state/bulk_pricing/bulk_run_progress.h"

#include <QPointer>
#include <algorithm>
#include <utility>

#include "foundation/bidi_text.h"
#include "foundation/locale_format.h"
#include "foundation/message_format.h"
#include "logic/bulk_pricing/bulk_preview_rules.h"
#include "logic/territory_names.h"
#include "models/bulk_pricing_preview.h"
#include "services/bulk_pricing/bulk_pricing_update_service.h"
#include "services/progress_service.h"

namespace ferrolin {
namespace {

// What the card says once every product ran: the counts, then each product the store did not
// take with the store's reason.
std::string runMessage(const BulkPricingRunResult& result, const MessageTranslator& translate)
{
    // A product the store took part of is not counted as failed: its line says what it did.
    const int notWritten = result.failedCount - partlyWrittenCount(result.failedItems);
    std::string message = notWritten == 0
        ? translate("bulk_pricing.progress.updated", {{"count", std::to_string(result.updatedCount)}})
        : translate("bulk_pricing.progress.partly_failed",
                    {{"updated", std::to_string(result.updatedCount)}, {"failed", std::to_string(notWritten)}});
    // The counts end without a full stop in some languages: each product's line starts a line.
    for (const UserText& line : writeFailureLines(result.failedItems, kNamedWriteFailures, translate)) {
        message += "\n" + translate(line.key, line.args);
    }
    if (!result.unrecordedItems.empty()) {
        message += " "
            + translate("bulk_pricing.progress.history_not_saved",
                        {{"count", std::to_string(result.unrecordedItems.size())}});
    }
    return message;
}

}  // namespace

BulkApplyObserver bulkRunProgress(ProgressService& progress, MessageTranslator translate, std::string operationId,
                                  std::map<std::string, std::string> territoryNames)
{
    const QPointer<ProgressService> service(&progress);
    const auto step = [service, operationId](int done, std::string text) {
        if (service) {
            service->updateProgress(operationId, done, ProgressStepTexts{.currentStepDescription = std::move(text)});
        }
    };
    const auto updating = [translate](const std::string& name) {
        return translate("bulk_pricing.progress.updating", {{"name", name}});
    };
    return BulkApplyObserver{
        .started =
            [service, translate, operationId](int products, int totalSteps) {
                if (service) {
                    service->startOperation(
                        operationId, translate("bulk_pricing.titles.update", {}),
                        ProgressStartOptions{.description = translate("bulk_pricing.progress.queued",
                                                                      {{"count", std::to_string(products)}}),
                                             .totalSteps = totalSteps,
                                             .isForeground = false,
                                             .relatedEntityId = std::nullopt});
                }
            },
        .productStarted = [step, updating](const std::string& name, int done) { step(done, updating(name)); },
        .productProgress =
            [step, updating, names = std::move(territoryNames)](const std::string& name, int done,
                                                                const std::optional<std::string>& territory) {
                // The product's name set apart, so that it keeps its order in a right-to-left line;
                // the store reports the territory by its code, which the user never reads.
                step(done,
                     territory ? isolatedValue(name) + " \xE2\x80\xA2 "
                             + territoryNameOfCode(*territory, names, formatLocale())
                               : updating(name));
            },
        .productFinished = [step](const std::string& name, int done) { step(done, name); },
        .finished =
            [service, translate, operationId](const BulkPricingRunResult& result) {
                if (service) {
                    const bool success = result.failedCount == 0 && result.unrecordedItems.empty();
                    // Products written beside ones that were not: the store holds part of the update.
                    // Nothing known taken and something that may be: neither a part done nor a
                    // failure.
                    const bool tookAny = result.updatedCount > 0
                        || std::ranges::any_of(result.failedItems, [](const BulkPricingPreviewItem& item) {
                                             return item.writeFailure && item.writeFailure->someWritten;
                                         });
                    const bool mayHaveTaken = partlyWrittenCount(result.failedItems) > 0;
                    const ProgressOutcome outcome = success ? ProgressOutcome::succeeded
                        : tookAny                           ? ProgressOutcome::partlyDone
                        : mayHaveTaken                      ? ProgressOutcome::unknown
                                                            : ProgressOutcome::failed;
                    service->completeOperation(operationId, outcome, runMessage(result, translate));
                }
            },
    };
}

}  // namespace ferrolin
