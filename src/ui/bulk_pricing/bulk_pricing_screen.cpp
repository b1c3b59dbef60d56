/*
 * Builds the bulk pricing page once per language, hands every edit to its
 * BulkPricingScreenController, and redraws from the controller whenever it reports a change. The
 * nested Ui gives the controller its dialogs, toasts and the scroll to the preview. The
 * constructor installs it before the first render and the destructor withdraws it. render() goes
 * through the AsyncView, so only the loading or failure state shows until the catalogue is there;
 * renderContent() then pushes the controller's state into each section. The scroll to the preview
 * runs in two steps: bringPreviewIntoView() asks for it, and startPreviewScroll() starts the
 * animation one frame later.
 */
#include "ui/bulk_pricing/bulk_pricing_screen.h"

#include <QEasingCurve>
#include <QEvent>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "logic/bulk_pricing/bulk_preview_rules.h"
#include "logic/territory_names.h"
#include "models/bulk_pricing_preview.h"
#include "services/support/task_helpers.h"
#include "state/app_scope.h"
#include "state/bulk_pricing/bulk_pricing_screen_controller.h"
#include "state/watch.h"
#include "ui/bulk_pricing/sections/bulk_workspace_sections.h"
#include "ui/bulk_pricing/sections/preview_panel.h"
#include "ui/bulk_pricing/sections/pricing_rules_panel.h"
#include "ui/bulk_pricing/sections/product_table.h"
#include "ui/design_system/app_bottom_tray.h"
#include "ui/design_system/app_icon.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_scroll_area.h"
#include "ui/design_system/async_view.h"
#include "ui/notification_service.h"
#include "ui/screen_context.h"
#include "ui/widgets/price_points_banner.h"
#include "ui/widgets/store_switch.h"
#include "ui/widgets/view_helpers.h"
#include "utils/localization.h"

namespace ferrolin {

// The controller's confirmations, toasts and scroll, as in-window overlays of this page.
class BulkPricingScreen::Ui : public BulkPreviewUi {
public:
    // The page owns this object through ui_, so the page reference stays valid for as long as the
    // controller can call it.
    Ui(BulkPricingScreen& page, const NotificationService& notifications)
        : page_(page)
        , notifications_(notifications)
    { }

    // The message puts the counts line first, then one line per out-of-scope entry in the order
    // given. The title names the Play Store for google and the App Store for any other platform.
    // The dialog's answer is handed back as is.
    QCoro::Task<bool> confirmApply(BulkApplyConfirmation confirmation) override
    {
        const Localization& localization = page_.localization_;
        QStringList lines{QString::fromStdString(countLabels(confirmation.counts, localization.messageTranslator()))};
        for (const UserText& outside : confirmation.outsideScope) {
            lines.push_back(localization.trText(outside));
        }
        const QString store = localization.tr(confirmation.store == StorePlatform::google ? LocalizationKeys::playStore
                                                                                          : LocalizationKeys::appStore);
        const QString title = localization.tr(LocalizationKeys::bulkPricingDialogsApplyUpdatesConfirmation,
                                              {{QStringLiteral("store"), store}});
        const QString message = lines.join(QStringLiteral("\n"));
        const QString confirm = localization.tr(LocalizationKeys::apply);
        const QString cancel = localization.tr(LocalizationKeys::cancel);
        co_return co_await showAppConfirmDialog(&page_, title, message, confirm, cancel);
    }

    // A question naming the product, what reverting does in its store, and buttons that say
    // which way each goes.
    QCoro::Task<bool> confirmRevert(BulkRevertConfirmation confirmation) override
    {
        const Localization& localization = page_.localization_;
        const QString title
            = localization.trKey(QStringLiteral("bulk_pricing.dialogs.revert_title"),
                                 {{QStringLiteral("product"), QString::fromStdString(confirmation.product)}});
        const QString message = localization.trText(confirmation.body);
        const QString confirm = localization.trKey(QStringLiteral("bulk_pricing.dialogs.revert_confirm"));
        const QString cancel = localization.trKey(QStringLiteral("bulk_pricing.dialogs.revert_keep"));
        co_return co_await showAppConfirmDialog(&page_, title, message, confirm, cancel);
    }

    // The text is built with the same message translator the controller uses, then shown as the
    // toast whose kind matches the notice's kind.
    void notify(const BulkNotice& notice) override
    {
        const QString text = QString::fromStdString(noticeText(notice, page_.localization_.messageTranslator()));
        switch (notice.kind) {
        case BulkNotice::Kind::success:
            notifications_.showSuccess(&page_, text);
            break;
        case BulkNotice::Kind::warning:
            notifications_.showWarning(&page_, text);
            break;
        case BulkNotice::Kind::error:
            notifications_.showError(&page_, text);
            break;
        case BulkNotice::Kind::info:
            notifications_.showInfo(&page_, text);
            break;
        }
    }

    // Only requests the scroll; the animation itself starts after the next frame, in
    // startPreviewScroll().
    void scrollToPreview() override { page_.bringPreviewIntoView(); }

private:
    BulkPricingScreen& page_;
    const NotificationService& notifications_;
};

// The controller is a Qt child of this page, so it is deleted with it. The territory names are
// computed once here and later handed to the preview panel.
BulkPricingScreen::BulkPricingScreen(const ScreenContext& context, QWidget* parent)
    : QWidget(parent)
    , controller_(new BulkPricingScreenController(context.scope, context.localization.messageTranslator(), this))
    , localization_(context.localization)
    , scope_(context.scope)
    , territoryNames_(englishTerritoryNames(context.scope.assets()))
{
    // The Ui must be set before buildPage() and render(), so that any controller callback made
    // while rendering already finds it.
    ui_ = std::make_unique<Ui>(*this, context.notifications);
    controller_->setUi(ui_.get());
    setObjectName(QStringLiteral("bulk-pricing-screen"));
    // The default preview action; setPreviewAction() can replace it. The button reaches it only
    // through previewAction_.
    previewAction_ = [this] { spawn(this, controller_->preparePreview(), "BulkPricingScreen.preview"); };
    (void)appColumn(this);
    buildPage();

    // Every controller change redraws the page; the direct call after it draws the state that
    // exists at construction.
    watch(*controller_, this, [this] { render(); });
    render();
}

// Every section sets its words when built: a language switch builds them again, and render()
// gives them what the controller holds (edits live there, not in the fields).
void BulkPricingScreen::showEvent(QShowEvent* event)
{
    // The base handler runs first; the controller then learns that the page is on screen.
    QWidget::showEvent(event);
    controller_->pageShown();
}

void BulkPricingScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Reacts only once a page has been built. The old view is discarded whole rather than its
    // words patched, because edits live in the controller.
    if (event->type() == QEvent::LanguageChange && view_ != nullptr) {
        // What was typed keeps its value in the new language's number format.
        controller_->followFormatLocale();
        // Later, not now: the event goes on to the old page's children once this returns.
        view_->hide();
        view_->deleteLater();
        // New sections pick up the new language's words when built; render() then fills them from
        // the controller.
        buildPage();
        render();
    }
}

// Builds every section and wires its callbacks to the controller. Some lambdas capture the
// controller by reference, others capture this and go through controller_; both rely on the
// controller living as long as the page. The page's layout must already exist, because the
// AsyncView is added to layout() at the end.
void BulkPricingScreen::buildPage()
{
    const Localization& localization = localization_;
    BulkPricingScreenController& controller = *controller_;
    header_ = new BulkHeader(
        localization,
        {.exportTemplate = [this] { spawn(this, controller_->exportTemplate(), "BulkPricingScreen.export"); },
         .importTemplate = [this] { spawn(this, controller_->importTemplate(), "BulkPricingScreen.import"); }});
    tabs_ = new StoreSwitch(localization, QStringLiteral("bulk-platform-tab:"),
                            [&controller](StorePlatform platform) { controller.selectPlatform(platform); });
    exportPanel_
        = new ExportPanel(localization,
                          {.scopeChanged = [&controller](BulkExportScope scope) { controller.setExportScope(scope); },
                           .appChanged = [&controller](const std::string& key) { controller.selectApp(key); },
                           .accountChanged = [&controller](const std::string& id) { controller.selectAccount(id); }});
    rules_ = new PricingRulesPanel(
        localization,
        {.strategyChanged = [&controller](const std::string& key) { controller.setStrategyKey(key); },
         .minimumChanged = [&controller](const std::string& text) { controller.setMinimumText(text); },
         .endingChanged = [&controller](std::optional<double> ending) { controller.setPreferredEnding(ending); }});
    pricing_ = new InlinePricingPanel(
        localization, [&controller](const std::string& text) { controller.setSearchText(text); },
        [&controller](const std::string& key, const std::string& text) { controller.setPriceText(key, text); });
    warnings_ = new WarningPanel(localization);
    // Holds the preview panel and stays hidden until the controller has a preview; renderContent()
    // toggles it.
    previewSlot_ = new QWidget;
    previewSlot_->setObjectName(QStringLiteral("bulk-preview-slot"));
    // The preview panel's own rules call the changePreview* methods, not the form's setters, so
    // changing a rule there prices the preview again.
    previewPanel_ = new PreviewPanel(
        localization,
        {.rules
         = {.strategyChanged = [&controller](const std::string& key) { controller.changePreviewStrategy(key); },
            .minimumChanged = [&controller](const std::string& text) { controller.changePreviewMinimum(text); },
            .endingChanged = [&controller](std::optional<double> ending) { controller.changePreviewEnding(ending); }},
         .showDetails =
             [this](const BulkPricingPreviewItem& item) {
                 spawn(this, showPreviewItemDetails(item), "BulkPricingScreen.details");
             },
         .revert =
             [this](const BulkPricingPreviewItem& item) {
                 spawn(this, controller_->revertPreviewItem(item), "BulkPricingScreen.revert");
             }});
    // The names are given once here; a language change builds a new panel and gives them again.
    previewPanel_->setTerritoryNames(territoryNames_);
    appColumn(previewSlot_)->addWidget(previewPanel_);
    previewSlot_->hide();

    auto* scrolling = new QWidget;
    scrolling->setObjectName(QStringLiteral("bulk-scroll-body"));
    auto* column = appColumn(scrolling, 16);
    pricePoints_ = new PricePointsBanner(scope_.pricePointLaddersProvider(), localization, scrolling);
    column->addWidget(pricePoints_);
    column->addWidget(exportPanel_);
    column->addWidget(rules_);
    column->addWidget(pricing_);
    column->addWidget(warnings_);
    column->addWidget(previewSlot_);
    column->addStretch(1);
    // A resizable widget makes the body follow the viewport's width, and the horizontal bar is
    // off, so the sections wrap instead of scrolling sideways.
    scroll_ = new AppScrollArea;
    scroll_->setObjectName(QStringLiteral("bulk-scroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidget(scrolling);

    // The click reads previewAction_ at click time, so an action set later by setPreviewAction()
    // takes effect without a rebuild. An empty action does nothing.
    previewButton_
        = appButton(localization.tr(LocalizationKeys::bulkPricingButtonsPreview), AppButtonVariant::primary, [this] {
              if (previewAction_) {
                  previewAction_();
              }
          });
    previewButton_->setObjectName(QStringLiteral("bulk-preview-button"));
    previewButton_->setIcon(AppIcon::icon(AppIconRole::preview));
    auto* actionBar = new QWidget;
    actionBar->setObjectName(QStringLiteral("bulk-preview-action-bar"));
    actionBar->setProperty("topBorder", true);
    auto* barColumn = appColumn(actionBar);
    barColumn->setContentsMargins(0, 12, 0, 0);
    barColumn->addWidget(previewButton_);

    auto* content = new QWidget;
    auto* contentColumn = appColumn(content, 12);
    contentColumn->addWidget(header_);
    contentColumn->addWidget(tabs_);
    // Only the scroll area stretches; the header, the tabs and the action bar keep their height.
    contentColumn->addWidget(scroll_, 1);
    contentColumn->addWidget(actionBar);
    declareTrayPlace(*this, {.scrollView = scroll_, .foot = actionBar});

    // Wraps the whole content: while the catalogue loads or has failed, the view shows that state
    // instead, and retry asks the controller to load again.
    view_
        = new AsyncView(content, localization, {.failureKey = LocalizationKeys::bulkPricingErrorsFailedToLoadCatalog});
    view_->setRetry([&controller] { controller.retryCatalogue(); });
    layout()->addWidget(view_);
}

// The preview's top lands 4 % below the top of the view over 420 ms, from the next frame on (its
// height is laid out by then). Any other scroll meanwhile, the user's or the view keeping what
// the user reads in place, stops it where it is: the user's scroll wins over the page's.
void BulkPricingScreen::bringPreviewIntoView()
{
    // Set before the frame, so isBringingPreviewIntoView() is already true between the request and
    // the animation's start.
    previewScrollPending_ = true;
    QPointer<BulkPricingScreen> page(this);
    // The QPointer drops the deferred call if the page is deleted before the frame comes.
    afterFrame(this, [page] {
        if (page) {
            page->startPreviewScroll();
        }
    });
}

void BulkPricingScreen::startPreviewScroll()
{
    // Cleared first, so a hidden slot ends the request with nothing running.
    previewScrollPending_ = false;
    if (!previewSlot_->isVisible()) {
        return;
    }
    // A scroll already running is stopped; DeleteWhenStopped then deletes it and previewScroll_
    // becomes null.
    if (previewScroll_) {
        previewScroll_->stop();
    }
    QScrollBar* bar = scroll_->verticalScrollBar();
    const int viewport = scroll_->viewport()->height();
    const int top = previewSlot_->mapTo(scroll_->widget(), QPoint(0, 0)).y();
    // Example: a 500 px viewport and a slot top at 1200 give 1200 - 20 = 1180. With a bar maximum
    // of 900 the target becomes 900, and a slot near the top clamps to 0.
    const int target = std::clamp(top - viewport * 4 / 100, 0, bar->maximum());
    // Parented to the bar, so the animation goes away with the scroll bar.
    auto* animation = new QPropertyAnimation(bar, "value", bar);
    animation->setDuration(420);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setEndValue(target);
    // The animation's own steps set the value it holds; any other value is someone else's scroll.
    connect(bar, &QScrollBar::valueChanged, animation, [animation](int value) {
        if (value != animation->currentValue().toInt()) {
            animation->stop();
        }
    });
    previewScroll_ = animation;
    // The animation deletes itself when it finishes or is stopped, which clears the QPointer and
    // ends isBringingPreviewIntoView().
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool BulkPricingScreen::isBringingPreviewIntoView() const
{
    // True from the request until the animation stops, whether it ends, is stopped by another
    // scroll, or never starts because the slot is hidden.
    return previewScrollPending_ || (previewScroll_ && previewScroll_->state() == QAbstractAnimation::Running);
}

BulkPricingScreen::~BulkPricingScreen()
{
    // ui_ is destroyed before the QWidget base deletes the controller child, so the controller
    // must lose its pointer first or it could call a destroyed Ui.
    controller_->setUi(nullptr);
}

// The item is taken by value, so the coroutine keeps its own copy across the co_await. The sheet
// builder captures the item by value and the localization and names by reference; both belong to
// this page.
QCoro::Task<> BulkPricingScreen::showPreviewItemDetails(BulkPricingPreviewItem item)
{
    const QString title = shownName(item.displayName());
    const std::optional<UserText> tier = tierText(item);
    // An item without a tier text gets an empty description.
    const QString description = tier ? localization_.trText(*tier) : QString();
    const Localization& localization = localization_;
    const std::map<std::string, std::string>& names = territoryNames_;
    const AppSheetBodyBuilder body = [&localization, &names, item](AppDetailSheet&) -> QWidget* {
        return new BulkPreviewDetailsSheet(localization, item, names);
    };
    (void)co_await showAppDetailSheet(this, title, description, body);
}

void BulkPricingScreen::setPreviewAction(std::function<void()> action)
{
    previewAction_ = std::move(action);
    // Redraws so that the preview button's enabled state follows the new action.
    render();
}

void BulkPricingScreen::render()
{
    // The AsyncView decides whether the content shows; its callback ignores the loaded value,
    // since renderContent() reads everything from the controller.
    view_->present(controller_->catalogue(), [this](const auto&) { renderContent(); });
}

void BulkPricingScreen::renderContent()
{
    const BulkPricingScreenController& controller = *controller_;
    // An export in progress counts as busy for the header and the store tabs.
    const bool busy = controller.isBusy() || controller.isExporting();
    header_->present(busy, controller.canExport());
    // The store tabs show only when the controller offers Google Play.
    tabs_->setVisible(controller.googleOffered());
    tabs_->present(controller.platform(), busy);
    // The price points banner applies to this page only for the App Store.
    pricePoints_->setAppliesToPage(controller.platform() == StorePlatform::apple);
    exportPanel_->present(controller.exportScope(), controller.apps(), controller.accounts(), controller.selections());
    const AsyncValue<StrategyCoverageSnapshot>& coverage = controller.coverage();
    rules_->present({.entityType = controller.rulesEntityType(),
                     .platform = controller.platform(),
                     .strategyKey = controller.strategyKey(),
                     .customStrategies = controller.customStrategies(),
                     .coverage = coverage.dataOrNull() ? std::optional(*coverage.dataOrNull()) : std::nullopt,
                     .coverageLoading = coverage.isLoading(),
                     .minimumText = controller.minimumText(),
                     .preferredEnding = controller.preferredEnding()});
    pricing_->present(controller.visibleRows(), controller.rows().size(), controller.pricedCount(),
                      controller.searchText(), controller.priceTexts(), controller.storeUsPrices(),
                      controller.tableDensity());
    warnings_->setVisible(!controller.warnings().empty());
    warnings_->present(controller.warnings());
    // The button is enabled only when the controller can preview and an action is set.
    previewButton_->setEnabled(controller.canPreview() && previewAction_);

    const std::shared_ptr<const BulkPricingPreview>& preview = controller.sharedPreview();
    previewSlot_->setVisible(preview != nullptr);
    // The rules are one card: while a preview shows, the preview's own, whose changes price it
    // again beside what they change; the page keeps its reading place as the form's card goes.
    rules_->setVisible(preview == nullptr);
    // The panel is filled only while a preview exists; otherwise its slot stays hidden.
    if (preview != nullptr) {
        // The predicates capture a raw pointer to the controller, so they answer from its state at
        // the moment the panel asks, not as it was at render time.
        BulkPricingScreenController* owner = controller_;
        previewPanel_->present(
            {.preview = preview,
             .summary = controller.summary(),
             .busy = controller.isBusy(),
             .rules = {.entityType = controller.rulesEntityType(),
                       .platform = controller.platform(),
                       .strategyKey = controller.strategyKey(),
                       .customStrategies = controller.customStrategies(),
                       .coverage = coverage.dataOrNull() ? std::optional(*coverage.dataOrNull()) : std::nullopt,
                       .coverageLoading = coverage.isLoading(),
                       .minimumText = controller.previewMinimumText(),
                       .preferredEnding = controller.preferredEnding()},
             .canRevert = [owner](const BulkPricingPreviewItem& item) { return owner->canRevertItem(item); },
             .isCheckingRevert
             = [owner](const BulkPricingPreviewItem& item) { return owner->isCheckingRevertItem(item); },
             .isPreparingRevert
             = [owner](const BulkPricingPreviewItem& item) { return owner->isPreparingRevertItem(item); },
             .revertUnavailable = controller.previewStats().revertUnavailable,
             .onApply = [this] { spawn(this, controller_->applyPreview(), "BulkPricingScreen.apply"); }});
    }
}

}  // namespace ferrolin
