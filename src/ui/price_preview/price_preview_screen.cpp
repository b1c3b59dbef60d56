/*
 * Builds the price preview page and keeps it in step with its PricePreviewController. Every
 * controller change calls render, which picks one of three phases: a skeleton while loading, an
 * empty state with a retry button on failure, or the selectors and result tiles once a preview
 * value exists. Selector callbacks go straight to the controller, so the widgets only show state
 * the controller holds. buildPage runs once in the constructor and again on each language change,
 * which also resets the cached failure kind and rows so that render fills the new page.
 */
#include "ui/price_preview/price_preview_screen.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLayoutItem>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "foundation/locale_format.h"
#include "logic/code_texts.h"
#include "logic/pricing_strategies/pricing_strategy_options.h"
#include "state/app_scope.h"
#include "state/price_preview/price_preview_controller.h"
#include "state/watch.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_page.h"
#include "ui/price_preview/price_preview_sections.h"
#include "ui/screen_context.h"
#include "ui/widgets/price_points_banner.h"
#include "utils/localization.h"

namespace ferrolin {

// The results take the stretch in both arrangements, while the controls keep their natural height
// at the top.
class PricePreviewScreen::Content : public QWidget {
public:
    Content(QWidget* controls, QWidget* results)
        : controls_(controls)
        , layout_(new QBoxLayout(QBoxLayout::TopToBottom, this))
    {
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->addWidget(controls_, 0, Qt::AlignTop);
        layout_->addWidget(results, 1, Qt::AlignTop);
        // The width is not final while constructing; resizeEvent arranges the layout again once
        // the widget has its real size.
        arrange(width());
    }

    [[nodiscard]] bool twoColumns() const { return layout_->direction() == QBoxLayout::LeftToRight; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        arrange(event->size().width());
        QWidget::resizeEvent(event);
    }

private:
    void arrange(int width)
    {
        const bool wide = width >= kTwoColumnWidth;
        // Returns early only when both the direction and the spacing already match. The spacing
        // check also makes the first call apply, since the layout starts top-to-bottom with its
        // default spacing.
        if (wide == twoColumns() && layout_->spacing() == (wide ? 24 : 16)) {
            return;
        }
        layout_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        layout_->setSpacing(wide ? 24 : 16);
        if (wide) {
            controls_->setFixedWidth(360);
        } else {
            // A fixed width sets both the minimum and the maximum, so going narrow has to reset
            // both before the controls can fill the column.
            controls_->setMinimumWidth(0);
            controls_->setMaximumWidth(QWIDGETSIZE_MAX);
        }
    }

    QWidget* controls_;
    QBoxLayout* layout_;
};

PricePreviewScreen::PricePreviewScreen(const ScreenContext& context, QWidget* parent)
    : QWidget(parent)
    , localization_(context.localization)
    , scope_(context.scope)
    , controller_(new PricePreviewController(context.scope, this))
{
    setObjectName(QStringLiteral("price-preview-page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    buildPage(context.scope);
    // Every later controller change re-renders the page; the direct call below shows whatever
    // state the controller already holds.
    watch(*controller_, this, [this] { render(); });
    render();
}

// Every text is set when the page is built: a language switch builds it again from what the
// controller holds (the base price, strategy and ending live there, not in the fields).
void PricePreviewScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // scaffold_ is null only before the first buildPage, so a language change arriving that early
    // is ignored.
    if (event->type() == QEvent::LanguageChange && scaffold_ != nullptr) {
        // Later, not now: the event goes on to the old page's children once this returns.
        scaffold_->hide();
        scaffold_->deleteLater();
        // failure_ belonged to the old page and is dropped, not deleted. Clearing shownKind_ and
        // shownRows_ stops render from skipping the new page's failure and rows as unchanged.
        failure_ = nullptr;
        shownKind_.reset();
        shownRows_.clear();
        buildPage(scope_);
        render();
    }
}

void PricePreviewScreen::buildPage(AppScope& scope)
{
    PricePreviewController& controller = *controller_;
    // The callbacks capture the controller by reference; it is a child of this screen and is
    // created before any page is built.
    baseSelector_ = new BasePriceSelector(localization_,
                                          {.previous = [&controller] { controller.previous(); },
                                           .next = [&controller] { controller.next(); },
                                           .choose = [&controller](double price) { controller.setBasePrice(price); }});
    rulesSelector_ = new PreviewRulesSelector(
        localization_,
        {.chooseStrategy = [&controller](const std::string& key) { controller.setStrategyKey(key); },
         .chooseEnding = [&controller](std::optional<double> ending) { controller.setPreferredEnding(ending); }});

    auto* controls = new QWidget;
    auto* controlColumn = appColumn(controls, 16);
    controlColumn->addWidget(baseSelector_);
    controlColumn->addWidget(rulesSelector_);
    results_ = new QWidget;
    results_->setObjectName(QStringLiteral("preview-results"));
    (void)appColumn(results_, 8);
    content_ = new Content(controls, results_);
    content_->setObjectName(QStringLiteral("preview-content"));

    skeleton_ = new AppSkeleton(localization_.trKey(QStringLiteral("feature_ux.preview.preparing")), 7);
    skeleton_->setObjectName(QStringLiteral("preview-skeleton"));
    failureBox_ = new QWidget;
    failureHolder_ = appColumn(failureBox_);

    auto* body = new QWidget;
    auto* bodyColumn = appColumn(body, 16);
    bodyColumn->addWidget(new PricePointsBanner(scope.pricePointLaddersProvider(), localization_, body));
    bodyColumn->addWidget(skeleton_);
    bodyColumn->addWidget(failureBox_);
    bodyColumn->addWidget(content_);
    bodyColumn->addStretch(1);

    auto* header
        = new AppPageHeader({.title = localization_.trKey(QStringLiteral("feature_ux.preview.hero_title")),
                             .description = localization_.trKey(QStringLiteral("feature_ux.preview.recalculation"))},
                            localization_);
    // Each rebuild adds a new scaffold to the screen's own layout, after the old one has been
    // hidden and queued for deletion.
    scaffold_ = new AppPageScaffold({.body = body, .header = header});
    layout()->addWidget(scaffold_);
}

PricePreviewScreen::~PricePreviewScreen() = default;

bool PricePreviewScreen::isTwoColumns() const
{
    return content_->twoColumns();
}

void PricePreviewScreen::render()
{
    const AsyncValue<PricePreviewData>& preview = controller_->preview();
    // A value takes precedence over a failure: whenever the preview holds a value, the content is
    // shown, even if failureKind is also set.
    if (const PricePreviewData* shown = preview.valueOrNull()) {
        baseSelector_->present(*shown);
        const std::vector<CustomStrategy> custom = controller_->customStrategies();
        const MessageTranslator translate = localization_.messageTranslator();
        const std::string& key = controller_->strategyKey().get();
        rulesSelector_->present(strategyOptions(custom, translate), key,
                                QString::fromStdString(strategyLabel(key, custom, translate)),
                                controller_->preferredEnding().get());
        showRows(shownPreviewRows(shown->rows, formatLocale()));
        setPhase(Phase::content);
    } else if (const std::optional<std::string> kind = controller_->failureKind()) {
        showFailure(*kind);
        setPhase(Phase::failure);
    } else {
        setPhase(Phase::loading);
    }
}

void PricePreviewScreen::showFailure(const std::string& kind)
{
    // The same failure kind again keeps the existing widget, with its retry button; a different
    // kind replaces it.
    if (shownKind_ == kind) {
        return;
    }
    // Deleting a null pointer does nothing, so the first failure needs no check.
    delete failure_;
    QPushButton* retry = appButton(localization_.tr(LocalizationKeys::featureUxPreviewRetry), AppButtonVariant::primary,
                                   [controller = controller_] { controller->retry(); });
    retry->setObjectName(QStringLiteral("preview-retry"));
    // The kind's sentence says what to do; the kind itself stays in the tooltip for support.
    const std::string_view sentence = errorCodeTextKey(kind);
    failure_ = new AppEmptyState(
        AppIconRole::error, localization_.tr(LocalizationKeys::featureUxPreviewLoadFailed),
        localization_.trKey(QString::fromUtf8(sentence.data(), static_cast<qsizetype>(sentence.size()))), retry);
    failure_->setToolTip(QString::fromStdString(kind));
    failure_->setObjectName(QStringLiteral("preview-failure"));
    failureHolder_->addWidget(failure_);
    shownKind_ = kind;
}

void PricePreviewScreen::showRows(const std::vector<PricePreviewRow>& rows)
{
    // Rows equal to those already shown are skipped only while the column holds tiles. An empty
    // column always goes through the rebuild.
    if (rows == shownRows_ && !results_->layout()->isEmpty()) {
        return;
    }
    QLayout* column = results_->layout();
    // takeAt hands the layout item back to the caller, so both the tile and its item are deleted
    // here.
    while (QLayoutItem* item = column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const PricePreviewRow& row : rows) {
        column->addWidget(new PreviewRowTile(row));
    }
    shownRows_ = rows;
}

void PricePreviewScreen::setPhase(Phase phase)
{
    phase_ = phase;
    // Exactly one of the skeleton, the failure box and the content is visible at a time.
    skeleton_->setVisible(phase == Phase::loading);
    failureBox_->setVisible(phase == Phase::failure);
    content_->setVisible(phase == Phase::content);
}

}  // namespace ferrolin
