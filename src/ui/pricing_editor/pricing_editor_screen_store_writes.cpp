// The store writes of PricingEditorScreen: the review and its write, the card of scheduled
// changes and their revert, and the overlay while a write runs in the foreground.

#include <QPointer>

#include "services/progress_service.h"
#include "state/app_preferences_controller.h"
#include "state/app_scope.h"
#include "state/pricing_editor/editor_store_writer.h"
#include "state/pricing_editor/intro_offer_model.h"
#include "state/pricing_editor/pricing_editor_controller.h"
#include "state/product_prices/product_price_writer.h"
#include "ui/notification_service.h"
#include "ui/pricing_editor/editor_store_write_widgets.h"
#include "ui/pricing_editor/pricing_editor_screen.h"
#include "ui/pricing_editor/pricing_review_sheet.h"
#include "utils/localization.h"

namespace ferrolin {

// The overlay that renderStoreWrites creates while a blocking operation runs and deletes once it
// ends.
BlockingUpdatingOverlay* PricingEditorScreen::updatingOverlay() const
{
    return overlay_;
}

// Brings the scheduled-changes card and the blocking overlay in line with the controller's current
// view, and is meant to be called again after each change to that view.
void PricingEditorScreen::renderStoreWrites()
{
    const PricingEditorView& view = controller_->view();
    // The card is updated only when it is shown. When a read error exists, it is shown in place of
    // the scheduled state.
    if (upcoming_ != nullptr) {
        QWidget* surface = upcoming_->parentWidget();
        const bool priceMode = !controller_->introOffers().isIntroMode();
        const bool scheduled = view.scheduledChangeCount > 0 && view.earliestScheduledChange.has_value();
        // A read that failed is told, never shown as nothing scheduled.
        const bool shown = priceMode && (scheduled || view.scheduledChangesError.has_value());
        if (shown && view.scheduledChangesError) {
            upcoming_->setReadFailed(context_.localization.trText(*view.scheduledChangesError));
        } else if (shown) {
            upcoming_->setState(*view.earliestScheduledChange, view.scheduledTerritoryCount, view.isBusy);
        }
        (surface != nullptr ? surface : upcoming_)->setVisible(shown);
    }
    // The overlay lives only while the view blocks with an active operation. Otherwise it is
    // deleted here, and the next blocking render builds a new one.
    if (!view.isBlocking || !view.activeOperation) {
        delete overlay_;
        return;
    }
    if (!overlay_) {
        // Built once per blocking stretch and covers the whole screen. Its button hands the write
        // to runUpdateInBackground.
        overlay_ = new BlockingUpdatingOverlay(
            context_.localization, controller_->territoryNames(), [this] { runUpdateInBackground(); }, this);
        overlay_->setGeometry(rect());
        overlay_->show();
    }
    // Raised on each render so it stays above widgets added after it was shown.
    overlay_->raise();
    const ProductPriceWriter& writer = context_.scope.productPriceWriterProvider();
    const std::vector<TerritoryPricing>* rows = writer.rowsInFlight(view.activeOperation->id);
    // A row is shown done only once the store took its territory, never by the step count alone.
    const std::map<std::string, UpdatingRowPhase>* answered = writer.territoriesAnswered(view.activeOperation->id);
    // Used when the writer has no answers for the operation, so setState always gets a map to
    // read. It lives until setState returns.
    const std::map<std::string, UpdatingRowPhase> none;
    overlay_->setState(*view.activeOperation, rows != nullptr ? *rows : std::vector<TerritoryPricing>{},
                       answered != nullptr ? answered : &none);
}

// Passes the active operation's id to the progress service's setForeground and shows an info
// notice. A call with no active operation does nothing.
void PricingEditorScreen::runUpdateInBackground()
{
    const PricingEditorView& view = controller_->view();
    if (!view.activeOperation) {
        return;
    }
    context_.scope.progressServiceProvider().setForeground(view.activeOperation->id);
    context_.notifications.showInfo(this, context_.localization.tr(LocalizationKeys::pricingPriceUpdateBackground));
}

QCoro::Task<> PricingEditorScreen::applyPrices()
{
    co_await controller_->applyPrices(sink_);
}

QCoro::Task<> PricingEditorScreen::reviewAndApply()
{
    co_await controller_->reviewAndApply(sink_);
}

QCoro::Task<bool> PricingEditorScreen::showPricingReview(PricingReviewRequest request)
{
    // The review takes its table density and percent toggle from the preferences once they are
    // loaded, and the default look before that.
    const AppPreferences* preferences = context_.scope.appPreferencesProvider().state().valueOrNull();
    const ReviewSheetLook look = preferences != nullptr
        ? ReviewSheetLook{.density = preferences->tableDensity, .showPercent = preferences->showPriceChangePercent}
        : ReviewSheetLook{};
    co_return co_await ferrolin::showPricingReview(this, context_.localization, std::move(request), look);
}

QCoro::Task<> PricingEditorScreen::revertScheduledChanges()
{
    // The dialog is awaited, and the screen can be destroyed meanwhile. The QPointer turns null
    // then, and nothing past the await touches the screen.
    const QPointer<PricingEditorScreen> self(this);
    std::vector<AppleUpcomingPriceChange> changes = controller_->scheduledChanges();
    std::map<std::string, std::string> names = controller_->territoryNames();
    const std::optional<std::set<std::string>> chosen
        = co_await showRevertTerritoriesDialog(this, std::move(changes), std::move(names), context_.localization);
    // A cancelled dialog (no value) or an empty choice of territories reverts nothing.
    if (!self || !chosen || chosen->empty()) {
        co_return;
    }
    co_await controller_->revertScheduledChanges(*chosen, sink_);
}

}  // namespace ferrolin
