#include "ui/bulk_pricing/bulk_pricing_screen.h"

#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "state/bulk_pricing/bulk_pricing_screen_controller.h"
#include "state/watch.h"
#include "ui/bulk_pricing/sections/bulk_workspace_sections.h"
#include "ui/bulk_pricing/sections/pricing_rules_panel.h"
#include "ui/bulk_pricing/sections/product_table.h"
#include "ui/design_system/app_icon.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/async_view.h"
#include "ui/screen_context.h"
#include "utils/localization.h"

namespace ferrolin {

BulkPricingScreen::BulkPricingScreen(const ScreenContext& context, QWidget* parent)
    : QWidget(parent)
    , controller_(new BulkPricingScreenController(context.scope, context.localization.messageTranslator(), this))
{
    setObjectName(QStringLiteral("bulk-pricing-screen"));
    const Localization& localization = context.localization;
    BulkPricingScreenController& controller = *controller_;

    // Template export and import are offered once they exist; until then their buttons are
    // disabled rather than doing nothing.
    header_ = new BulkHeader(localization, {});
    tabs_ = new PlatformTabs(localization,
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
    previewSlot_ = new QWidget;
    previewSlot_->setObjectName(QStringLiteral("bulk-preview-slot"));
    (void)appColumn(previewSlot_);
    previewSlot_->hide();

    auto* scrolling = new QWidget;
    scrolling->setObjectName(QStringLiteral("bulk-scroll-body"));
    auto* column = appColumn(scrolling, 16);
    column->addWidget(exportPanel_);
    column->addWidget(rules_);
    column->addWidget(pricing_);
    column->addWidget(warnings_);
    column->addWidget(previewSlot_);
    column->addStretch(1);
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("bulk-scroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidget(scrolling);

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
    contentColumn->addWidget(scroll_, 1);
    contentColumn->addWidget(actionBar);

    view_
        = new AsyncView(content, localization, {.failureKey = LocalizationKeys::bulkPricingErrorsFailedToLoadCatalog});
    view_->setRetry([&controller] { controller.retryCatalogue(); });
    auto* outer = appColumn(this);
    outer->addWidget(view_);

    watch(controller, this, [this] { render(); });
    render();
}

BulkPricingScreen::~BulkPricingScreen() = default;

void BulkPricingScreen::setPreviewAction(std::function<void()> action)
{
    previewAction_ = std::move(action);
    render();
}

void BulkPricingScreen::render()
{
    view_->present(controller_->catalogue(), [this](const auto&) { renderContent(); });
}

void BulkPricingScreen::renderContent()
{
    const BulkPricingScreenController& controller = *controller_;
    const bool busy = controller.isBusy() || controller.isExporting();
    header_->present(busy, controller.canExport());
    tabs_->setVisible(controller.googleOffered());
    tabs_->present(controller.platform(), busy);
    exportPanel_->present(controller.exportScope(), controller.apps(), controller.accounts(), controller.selections());
    const AsyncValue<StrategyCoverageSnapshot>& coverage = controller.coverage();
    rules_->present({.entityType = controller.rulesEntityType(),
                     .strategyKey = controller.strategyKey(),
                     .customStrategies = controller.customStrategies(),
                     .coverage = coverage.dataOrNull() ? std::optional(*coverage.dataOrNull()) : std::nullopt,
                     .coverageLoading = coverage.isLoading(),
                     .minimumText = controller.minimumText(),
                     .preferredEnding = controller.preferredEnding()});
    pricing_->present(controller.visibleRows(), controller.rows().size(), controller.pricedCount(),
                      controller.searchText(), controller.priceTexts(), controller.tableDensity());
    warnings_->setVisible(!controller.warnings().empty());
    warnings_->present(controller.warnings());
    previewButton_->setEnabled(controller.canPreview() && previewAction_);
}

}  // namespace ferrolin
