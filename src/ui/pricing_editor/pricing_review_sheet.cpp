/*
 * The pricing editor's review step: a panel listing a set of price changes, with summary cards,
 * the settings the write is sent with, risk banners with fix buttons, a filterable list of rows,
 * an acknowledgement box and a sticky apply bar. PricingReviewSheet holds no data of its own: it
 * reads everything from a ReviewSheetController and reruns refresh on each of its changed signals.
 * refresh compares the controller's revision with the one last shown and rebuilds either the whole
 * set (showSet) or only the rows (fillRows), then redoes the status pill and the enabled state of
 * every button. showPricingReview puts the sheet on a modal barrier in the window's overlay host,
 * sizes it as a centred dialog or a bottom sheet by the barrier's width, and resolves with whether
 * the controller finished having applied. ReviewRowWidget lays each row out on one line or
 * stacked, by its own width.
 */
#include "ui/pricing_editor/pricing_review_sheet.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>
#include <vector>

#include "foundation/locale_format.h"
#include "services/support/completer.h"
#include "ui/design_system/app_check_box.h"
#include "ui/design_system/app_color_tokens.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_icon_button.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_page.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/app_typography.h"
#include "ui/design_system/flow_layout.h"
#include "ui/pricing_editor/pricing_editor_widgets.h"
#include "ui/widgets/view_helpers.h"
#include "utils/localization.h"
#include "utils/localization_keys.h"

namespace ferrolin {
namespace {

// Gap kept between a dialog-mode panel and each edge of the barrier: a 1000 px wide barrier leaves
// 1000 - 2 * 32 = 936 px for the panel.
constexpr int kInset = 32;
constexpr int kDialogMaxWidth = 1120;
constexpr int kDialogMaxHeight = 760;
// Share of the barrier's height a bottom sheet takes: a 700 px barrier gives a 658 px sheet at y =
// 42.
constexpr double kSheetHeightShare = 0.94;
// Fixed width of a row's territory cell in the one-line layout, so prices line up from row to row.
constexpr int kTerritoryWidth = 200;
constexpr int kContextMinWidth = 140;
constexpr int kFilterMaxWidth = 260;
constexpr double kCornerRadius = 12;

// Maps review tones to badge tones; neutral and muted both become neutral, which is also the
// answer for a value outside the enum.
AppStatusTone statusTone(ReviewTone tone)
{
    switch (tone) {
    case ReviewTone::info:
        return AppStatusTone::info;
    case ReviewTone::success:
        return AppStatusTone::success;
    case ReviewTone::warning:
        return AppStatusTone::warning;
    case ReviewTone::destructive:
        return AppStatusTone::destructive;
    case ReviewTone::neutral:
    case ReviewTone::muted:
        return AppStatusTone::neutral;
    }
    return AppStatusTone::neutral;
}

// Badge icon per row status: check for ready, info for unchanged, error for blocked, info for
// anything else.
AppIconRole statusIcon(PricingChangeRowStatus status)
{
    switch (status) {
    case PricingChangeRowStatus::ready:
        return AppIconRole::check;
    case PricingChangeRowStatus::unchanged:
        return AppIconRole::info;
    case PricingChangeRowStatus::blocked:
        return AppIconRole::error;
    }
    return AppIconRole::info;
}

// Only warning and success percentages get a colour of their own; every other tone is drawn muted.
AppTokenColor percentColor(ReviewTone tone)
{
    switch (tone) {
    case ReviewTone::warning:
        return tokenColor(&AppColorTokens::warning);
    case ReviewTone::success:
        return tokenColor(&AppColorTokens::success);
    default:
        return tokenColor(&AppColorTokens::mutedForeground);
    }
}

// A card with icon, title and badge on its top line and a wrapping caption below; the surface is
// announced as "title: badge", so a screen reader hears the number together with its heading.
QWidget* summaryCard(const QString& title, const QString& badge, const QString& caption, AppIconRole icon,
                     AppStatusTone tone)
{
    auto* content = new QWidget;
    QVBoxLayout* column = appColumn(content, 8);
    QHBoxLayout* top = appRow(nullptr, 8);
    top->addWidget(new AppIconView(icon, 18, tokenColor(&AppColorTokens::mutedForeground)));
    top->addWidget(styledLabel(title, AppTextRole{&AppTypography::cardTitle}), 1);
    top->addWidget(new AppStatusBadge(badge, toneIcon(tone), tone));
    column->addLayout(top);
    QLabel* captionLabel
        = styledLabel(caption, AppTextRole{&AppTypography::caption, tokenColor(&AppColorTokens::mutedForeground)});
    captionLabel->setWordWrap(true);
    column->addWidget(captionLabel);
    return new AppSurface(content, AppSurfaceOptions{.semanticLabel = title + QStringLiteral(": ") + badge});
}

// One row of the set: territory, old and new price, and its marks; one line from 600 px, else
// stacked.
class ReviewRowWidget : public QWidget {
public:
    // Builds every part of the row once; arrange only moves these parts around the grid. percent_
    // exists only when the look shows percentages and the row has a delta, and override_ only for
    // a manual override, so both may stay null.
    ReviewRowWidget(const PricingReviewModel& model, const PricingChangeRow& row, const Localization& localization,
                    ReviewSheetLook look)
    {
        // The status comes from the model's shownStatus, and its translated label feeds both the
        // badge and the row's accessible name.
        const PricingChangeRowStatus status = model.shownStatus(row);
        const QString statusText = localization.trText(PricingReviewModel::rowStatusLabel(status));
        territory_ = territoryNameCell(TerritoryLabel{.name = model.rowTerritoryName(row), .code = {}},
                                       QStringLiteral("reviewRow"));

        price_ = new QWidget;
        QHBoxLayout* prices = appRow(price_, 6);
        prices->addWidget(
            styledLabel(qt(PricingReviewModel::priceText(row.oldPrice, row.currencyCode)),
                        AppTextRole{&AppTypography::numeric, tokenColor(&AppColorTokens::mutedForeground)}));
        prices->addWidget(new AppIconView(AppIconRole::chevronRight, 14, tokenColor(&AppColorTokens::mutedForeground)));
        prices->addWidget(styledLabel(qt(PricingReviewModel::priceText(row.newPrice, row.currencyCode)),
                                      AppTextRole{&AppTypography::numeric}));
        prices->addStretch(1);

        if (look.showPercent && row.deltaPercent) {
            percent_ = styledLabel(
                qt(PricingReviewModel::percentText(*row.deltaPercent)),
                AppTextRole{&AppTypography::label, percentColor(PricingReviewModel::percentTone(*row.deltaPercent))});
        }
        if (row.isManualOverride) {
            override_ = new AppStatusBadge(localization.tr(LocalizationKeys::featureUxReviewOverrides),
                                           AppIconRole::info, AppStatusTone::neutral);
        }
        status_ = new AppStatusBadge(statusText, statusIcon(status), statusTone(PricingReviewModel::rowTone(status)));

        // The density-dependent spacing is used as all four margins of the row.
        const int spacing = PricingReviewModel::rowSpacing(look.density);
        grid_ = new QGridLayout(this);
        grid_->setContentsMargins(spacing, spacing, spacing, spacing);
        grid_->setHorizontalSpacing(12);
        grid_->setVerticalSpacing(6);
        setAccessibleName(localization.trText(model.rowSemantics(row, statusText.toStdString())));
        // Places the parts at once in the wide layout; this first call always runs because
        // arranged_ is still false, and the first resize then picks the right layout.
        arrange(true);
    }

protected:
    // Rows at least kOneLineRowFrom wide use one line, narrower ones stack; arrange returns early
    // while the choice stays the same, so ordinary resizes do no relayout.
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        arrange(width() >= PricingReviewSheet::kOneLineRowFrom);
    }

    // Only a bottom border is drawn, as a separator between consecutive rows.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(AppTheme::instance().appColors().border);
        painter.drawLine(rect().bottomLeft(), rect().bottomRight());
    }

private:
    void arrange(bool wide)
    {
        if (arranged_ && wide == wide_) {
            return;
        }
        arranged_ = true;
        wide_ = wide;
        for (QWidget* widget : std::initializer_list<QWidget*>{territory_, price_, percent_, override_, status_}) {
            if (widget != nullptr) {
                grid_->removeWidget(widget);
            }
        }
        for (int column = 0; column < 6; ++column) {
            grid_->setColumnStretch(column, 0);
        }
        if (wide) {
            // setFixedWidth sets both the minimum and the maximum, which is why the stacked layout
            // below has to reset each one.
            territory_->setFixedWidth(kTerritoryWidth);
            grid_->addWidget(territory_, 0, 0);
            grid_->addWidget(price_, 0, 1);
            grid_->setColumnStretch(1, 1);
            if (percent_ != nullptr) {
                grid_->addWidget(percent_, 0, 2);
            }
            if (override_ != nullptr) {
                grid_->addWidget(override_, 0, 3);
            }
            grid_->addWidget(status_, 0, 4);
            return;
        }
        territory_->setMinimumWidth(0);
        territory_->setMaximumWidth(QWIDGETSIZE_MAX);
        grid_->addWidget(territory_, 0, 0, 1, 2);
        grid_->addWidget(status_, 0, 2, Qt::AlignRight | Qt::AlignTop);
        grid_->setColumnStretch(1, 1);
        grid_->addWidget(price_, 1, 0, 1, 3);
        if (percent_ != nullptr) {
            grid_->addWidget(percent_, 2, 0);
        }
        if (override_ != nullptr) {
            // Without a percentage the override badge moves into column 0 instead of leaving a
            // gap.
            grid_->addWidget(override_, 2, percent_ != nullptr ? 1 : 0, Qt::AlignLeft);
        }
    }

    QGridLayout* grid_ = nullptr;
    QWidget* territory_ = nullptr;
    QWidget* price_ = nullptr;
    QLabel* percent_ = nullptr;
    QWidget* override_ = nullptr;
    QWidget* status_ = nullptr;
    // Lets the first arrange run even though the requested width matches the initial wide_.
    bool arranged_ = false;
    bool wide_ = true;
};

}  // namespace

// Parts are built in this order because refresh, called last, uses filter_ from filterRow and
// statusHolder_, apply_ and back_ from the header and action bar. The summary, context strip and
// banners are not built here: they go into top_ when refresh finds the controller's revision
// differing from shownRevision_.
PricingReviewSheet::PricingReviewSheet(ReviewSheetController& controller, const Localization& localization,
                                       ReviewSheetLook look, QWidget* parent)
    : QWidget(parent)
    , controller_(controller)
    , localization_(localization)
    , look_(look)
{
    setObjectName(QStringLiteral("pricingReviewSheet"));
    QVBoxLayout* column = appColumn(this);
    column->addWidget(header());

    auto* body = new QWidget;
    QVBoxLayout* content = appColumn(body, 16);
    content->setContentsMargins(20, 4, 20, 20);
    auto* top = new QWidget;
    top_ = appColumn(top, 16);
    content->addWidget(top);
    content->addWidget(filterRow());
    auto* rowsHolder = new QWidget;
    rows_ = appColumn(rowsHolder);
    content->addWidget(new AppSurface(rowsHolder, AppSurfaceOptions{.padding = QMargins(4, 0, 4, 0)}));
    acknowledge_ = new AppCheckBox(localization_.tr(LocalizationKeys::featureUxReviewAcknowledgeCritical));
    // The box only forwards its state; refresh sets it back from the controller's acknowledged
    // value.
    connect(acknowledge_, &AppCheckBox::toggled, this, [this](bool on) { controller_.setAcknowledged(on); });
    acknowledgeHolder_ = new AppSurface(acknowledge_);
    content->addWidget(acknowledgeHolder_);
    content->addStretch(1);

    auto* scroll = new QScrollArea;
    // A resizable widget lets the body follow the viewport's width, and with the horizontal bar
    // off, wide content reflows instead of scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(body);
    // Both stay transparent so the rounded panel painted in paintEvent shows through.
    scroll->viewport()->setAutoFillBackground(false);
    body->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    column->addWidget(actionBar());

    // Every change of the controller reruns refresh, which decides how much has to be rebuilt.
    connect(&controller_, &ReviewSheetController::changed, this, &PricingReviewSheet::refresh);
    refresh();
}

// Rebuilds everything that depends on the set: records the revision, replaces the summary, context
// strip and banners in top_, refreshes the list caption and refills the rows.
void PricingReviewSheet::showSet()
{
    shownRevision_ = controller_.revision();
    // The old fix buttons are about to be deleted; banners() repopulates the list, so refresh
    // never touches a stale pointer.
    fixButtons_.clear();
    // A fix may finish inside its button's click: the old banners go once that has returned.
    while (QLayoutItem* item = top_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Hidden now so the old banners leave the screen at once, although their deletion
            // waits.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    summaryHolder_ = summary();
    top_->addWidget(summaryHolder_);
    top_->addWidget(contextStrip());
    if (QWidget* risks = banners()) {
        top_->addWidget(risks);
    }
    // Forced because summaryHolder_ is a new widget whose "arranged" property is not yet set, even
    // when sideBySide_ has not changed.
    arrangeSummary(true);
    // Every row of the list is counted once, and the regions left out apart, so that none of them
    // goes unaccounted for.
    const ReviewListCounts counts = controller_.model().listCounts();
    const QString dot = QStringLiteral(" · ");
    const auto count = [this](LocalizationKeys label, int value) {
        return localization_.tr(label) + QStringLiteral(" ") + qt(formatCount(value));
    };
    // Ready, blocked and skipped always appear, even at zero; left out is added only when above
    // zero, so counts 12, 2, 3, 0 give three parts and 12, 2, 3, 4 give four.
    QString caption = count(LocalizationKeys::featureUxReviewReady, counts.ready) + dot
        + count(LocalizationKeys::featureUxReviewBlocked, counts.blocked) + dot
        + count(LocalizationKeys::featureUxReviewSkipped, counts.skipped);
    if (counts.leftOut > 0) {
        caption += dot + count(LocalizationKeys::featureUxReviewLeftOut, counts.leftOut);
    }
    listCaption_->setText(caption);
    fillRows();
}

// Counts only row widgets, so the "no matches" label counts as 0 rows, matching an empty
// visibleRows.
int PricingReviewSheet::shownRowCount() const
{
    int count = 0;
    for (int i = 0; i < rows_->count(); ++i) {
        if (dynamic_cast<ReviewRowWidget*>(rows_->itemAt(i)->widget()) != nullptr) {
            ++count;
        }
    }
    return count;
}

// back_ is kept so refresh can disable the back button while applying.
QWidget* PricingReviewSheet::header()
{
    auto* bar = new QWidget;
    QHBoxLayout* row = appRow(bar, 8);
    row->setContentsMargins(12, 12, 20, 8);
    auto* back = new AppIconButton(AppIconRole::back, localization_.tr(LocalizationKeys::cancel),
                                   [this] { controller_.dismiss(); });
    back->setObjectName(QStringLiteral("reviewBack"));
    back_ = back;
    row->addWidget(back);
    row->addWidget(
        styledLabel(localization_.tr(LocalizationKeys::featureUxReviewTitle), AppTextRole{&AppTypography::pageTitle}),
        1);
    return bar;
}

// Three cards side by side in a grid. The ready card shows increases and decreases under its
// number, and the largest move's card points down when the move falls.
QWidget* PricingReviewSheet::summary()
{
    const PricingReviewModel& model = controller_.model();
    const ReviewSummary& counts = model.summary();
    const QString dot = QStringLiteral(" · ");
    const auto number = [](int value) { return qt(formatCount(value)); };
    QWidget* ready = summaryCard(
        localization_.tr(LocalizationKeys::featureUxReviewReady), number(counts.ready),
        localization_.tr(LocalizationKeys::featureUxReviewIncreases) + " " + number(counts.increases) + dot
            + localization_.tr(LocalizationKeys::featureUxReviewDecreases) + " " + number(counts.decreases),
        AppIconRole::check, AppStatusTone::info);
    // The caption's two numbers add up to the badge's.
    const ReviewWarningCounts& flagged = model.warningCounts();
    QWidget* warnings = summaryCard(
        localization_.tr(LocalizationKeys::featureUxReviewWarnings), number(flagged.count),
        localization_.tr(LocalizationKeys::featureUxReviewBlocked) + " " + number(flagged.blocked) + dot
            + localization_.tr(LocalizationKeys::featureUxReviewWithWarnings) + " " + number(flagged.warned),
        AppIconRole::warning, statusTone(model.warningsTone()));
    const ReviewLargestMove move = model.largestMove();
    QWidget* largest
        = summaryCard(localization_.trText(move.title), qt(move.badge),
                      localization_.tr(LocalizationKeys::featureUxReviewBaseMarket) + dot
                          + localization_.tr(LocalizationKeys::featureUxReviewStrategy),
                      move.falling ? AppIconRole::chevronDown : AppIconRole::chevronRight, AppStatusTone::neutral);
    // arrangeSummary reads this layout back as a QGridLayout, so it has to stay a grid.
    auto* holder = new QWidget;
    auto* grid = new QGridLayout(holder);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(12);
    grid->addWidget(ready, 0, 0);
    grid->addWidget(warnings, 0, 1);
    grid->addWidget(largest, 0, 2);
    return holder;
}

// Settings appear as label and value pairs, each at least kContextMinWidth wide, in a flow layout
// that wraps them on narrow panels. Without a subscriber line or a fixed-price line the strip
// stands alone in its surface; otherwise the lines follow it with an info icon each, named for
// lookup.
QWidget* PricingReviewSheet::contextStrip()
{
    auto* strip = new QWidget;
    auto* flow = new FlowLayout(strip, 16, 8);
    const auto pair = [flow](const QString& label, const QString& value) {
        auto* cell = new QWidget;
        cell->setMinimumWidth(kContextMinWidth);
        QVBoxLayout* column = appColumn(cell, 2);
        column->addWidget(
            styledLabel(label, AppTextRole{&AppTypography::caption, tokenColor(&AppColorTokens::mutedForeground)}));
        column->addWidget(styledLabel(value, AppTextRole{&AppTypography::bodyStrong}));
        flow->addWidget(cell);
    };
    for (const ReviewContextItem& item : controller_.model().contextItems()) {
        pair(localization_.trText(item.label), qt(item.value));
    }
    // What the write does beyond the rows, beneath the settings it is sent with: to existing
    // subscribers, and to the territories that follow the base price today.
    std::vector<std::pair<UserText, QString>> lines;
    if (const std::optional<UserText> subscribers = controller_.model().subscriberPriceLine()) {
        lines.emplace_back(*subscribers, QStringLiteral("reviewSubscribers"));
    }
    if (const std::optional<UserText> fixed = controller_.model().fixedPriceLine()) {
        lines.emplace_back(*fixed, QStringLiteral("reviewFixedPrices"));
    }
    if (lines.empty()) {
        return new AppSurface(strip, AppSurfaceOptions{.padding = QMargins(16, 12, 16, 12)});
    }
    auto* holder = new QWidget;
    QVBoxLayout* column = appColumn(holder, 10);
    column->addWidget(strip);
    for (const auto& [said, name] : lines) {
        QHBoxLayout* line = appRow(nullptr, 8);
        line->addWidget(new AppIconView(AppIconRole::info, 16, tokenColor(&AppColorTokens::mutedForeground)), 0,
                        Qt::AlignTop);
        QLabel* text = styledLabel(localization_.trText(said), AppTextRole{&AppTypography::body});
        text->setObjectName(name);
        text->setWordWrap(true);
        line->addWidget(text, 1);
        column->addLayout(line);
    }
    return new AppSurface(holder, AppSurfaceOptions{.padding = QMargins(16, 12, 16, 12)});
}

// Returns null when there are no banners, so showSet adds nothing. Blocking banners are
// destructive, others warnings; a note goes on a second line of the message.
QWidget* PricingReviewSheet::banners()
{
    const std::vector<ReviewBanner> shown = controller_.banners(localization_.messageTranslator());
    if (shown.empty()) {
        return nullptr;
    }
    auto* holder = new QWidget;
    QVBoxLayout* column = appColumn(holder, 8);
    for (const ReviewBanner& banner : shown) {
        QPushButton* action = nullptr;
        if (banner.fix) {
            action = appButton(
                localization_.trText(PricingReviewModel::fixLabel(banner.fix->kind)), AppButtonVariant::outline,
                [this, fix = *banner.fix] { spawn(&controller_, controller_.makeFix(fix), "Review fix"); });
            action->setObjectName(QStringLiteral("reviewFix"));
            fixButtons_.push_back(action);
        }
        QString message = localization_.trText(banner.description);
        if (banner.note) {
            message += QStringLiteral("\n") + localization_.trText(*banner.note);
        }
        auto* shownBanner
            = new AppInlineBanner(localization_.trText(banner.title), message,
                                  banner.blocking ? AppStatusTone::destructive : AppStatusTone::warning, action);
        // For support: the finding as the log names it, never in the banner's text.
        shownBanner->setToolTip(qt(banner.code));
        column->addWidget(shownBanner);
    }
    return holder;
}

// Combo items follow kPricingReviewFilters in order, so an item's index maps straight back to a
// filter through the same array.
QWidget* PricingReviewSheet::filterRow()
{
    auto* holder = new QWidget;
    QHBoxLayout* row = appRow(holder, 12);
    auto* heading = new QWidget;
    QVBoxLayout* titles = appColumn(heading, 2);
    titles->addWidget(styledLabel(localization_.tr(LocalizationKeys::featureUxStepsReview),
                                  AppTextRole{&AppTypography::sectionTitle}));
    listCaption_
        = styledLabel(QString(), AppTextRole{&AppTypography::caption, tokenColor(&AppColorTokens::mutedForeground)});
    listCaption_->setObjectName(QStringLiteral("reviewListCounts"));
    listCaption_->setWordWrap(true);
    titles->addWidget(listCaption_);
    row->addWidget(heading, 1);
    filter_ = new QComboBox;
    filter_->setObjectName(QStringLiteral("reviewFilter"));
    filter_->setMaximumWidth(kFilterMaxWidth);
    for (const PricingReviewFilter filter : kPricingReviewFilters) {
        filter_->addItem(localization_.trText(PricingReviewModel::filterLabel(filter)), static_cast<int>(filter));
    }
    connect(filter_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An index of -1 (an empty selection) is clamped to 0, the first filter.
        controller_.setFilter(kPricingReviewFilters.at(static_cast<std::size_t>(std::max(index, 0))));
    });
    row->addWidget(filter_);
    return holder;
}

// statusHolder_ gets a row layout that refresh empties and refills on every pass; the apply
// button's text is set there too, since it depends on the controller's state.
QWidget* PricingReviewSheet::actionBar()
{
    statusHolder_ = new QWidget;
    statusHolder_->setLayout(appRow(nullptr, 8));
    apply_ = appButton(QString(), AppButtonVariant::primary,
                       [this] { spawn(&controller_, controller_.validateAndApply(), "Review apply"); });
    apply_->setObjectName(QStringLiteral("reviewApply"));
    return new AppStickyActionBar(AppStickyActionBarOptions{.primaryAction = apply_, .summary = statusHolder_});
}

// Row widgets are deleted at once, unlike the banners in showSet, since they hold no buttons whose
// click handlers could still be running. visibleRows holds indices into the model's set rows; when
// it is empty a single "no matches" label is shown instead.
void PricingReviewSheet::fillRows()
{
    while (QLayoutItem* item = rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::vector<std::size_t> shown = controller_.visibleRows();
    if (shown.empty()) {
        QLabel* none = styledLabel(localization_.tr(LocalizationKeys::featureUxAuditNoFilterMatches),
                                   AppTextRole{&AppTypography::body, tokenColor(&AppColorTokens::mutedForeground)});
        none->setContentsMargins(12, 16, 12, 16);
        rows_->addWidget(none);
        return;
    }
    for (const std::size_t index : shown) {
        const PricingChangeRow& row = controller_.model().set().rows[index];
        rows_->addWidget(new ReviewRowWidget(controller_.model(), row, localization_, look_));
    }
}

void PricingReviewSheet::refresh()
{
    const PricingReviewModel& model = controller_.model();
    // Position of the controller's filter in kPricingReviewFilters; the combo is moved only when
    // it differs.
    const auto filterIndex = static_cast<int>(std::ranges::find(kPricingReviewFilters, controller_.filter())
                                              - kPricingReviewFilters.begin());
    if (filter_->currentIndex() != filterIndex) {
        filter_->setCurrentIndex(filterIndex);
    }
    // A new revision rebuilds the whole set. Otherwise rows are refilled only when their count or
    // filter changed: the "filter" property remembers which filter the rows were built for,
    // because two filters can leave the same number of rows.
    if (shownRevision_ != controller_.revision()) {
        rows_->setProperty("filter", filterIndex);
        showSet();
    } else if (static_cast<int>(controller_.visibleRows().size()) != shownRowCount()
               || rows_->property("filter").toInt() != filterIndex) {
        rows_->setProperty("filter", filterIndex);
        fillRows();
    }

    // The status area is rebuilt on every pass: the controller's error text in red when there is
    // one, else a pill with the model's status and an optional count.
    QLayout* status = statusHolder_->layout();
    while (QLayoutItem* item = status->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (const std::optional<UserText>& error = controller_.errorText()) {
        QLabel* text = styledLabel(localization_.trText(*error),
                                   AppTextRole{&AppTypography::body, tokenColor(&AppColorTokens::destructive)});
        text->setObjectName(QStringLiteral("reviewError"));
        text->setWordWrap(true);
        status->addWidget(text);
    } else {
        const ReviewStatus shown = model.status();
        const QString label = localization_.trText(shown.label)
            + (shown.count ? QStringLiteral(" ") + qt(formatCount(*shown.count)) : QString());
        auto* badge = new AppStatusBadge(label, toneIcon(statusTone(shown.tone)), statusTone(shown.tone));
        status->addWidget(badge);
        // A pill keeps its own width however wide the bar is.
        status->setAlignment(badge, Qt::AlignLeft | Qt::AlignVCenter);
    }
    // While applying, the button shows only an ellipsis; otherwise its label gets the number of
    // ready rows as its count.
    apply_->setText(controller_.applying() ? QStringLiteral("…")
                                           : localization_.tr(LocalizationKeys::featureUxReviewApplyChanges,
                                                              {{"count", QString::number(model.summary().ready)}}));
    // Apply follows canApply; back stays off while applying, fix buttons and the acknowledgement
    // box while applying or fixing.
    apply_->setEnabled(controller_.canApply());
    back_->setEnabled(!controller_.applying());
    for (QPushButton* fix : fixButtons_) {
        fix->setEnabled(!controller_.applying() && !controller_.fixing());
    }
    // setChecked sends the controller's own value back through toggled only when the box differs
    // from it.
    acknowledgeHolder_->setVisible(model.requiresAcknowledgement());
    acknowledge_->setEnabled(!controller_.applying() && !controller_.fixing());
    acknowledge_->setChecked(controller_.acknowledged());
}

// The half-pixel inset puts the 1 px border on pixel centres so it is not cut at the edges.
void PricingReviewSheet::paintEvent(QPaintEvent*)
{
    const AppColorTokens& tokens = AppTheme::instance().appColors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(tokens.border, 1));
    painter.setBrush(tokens.surfaceElevated);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
}

void PricingReviewSheet::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The bar at the foot is opaque and would square the panel's corners: a dialog keeps all
    // four rounded, a sheet at the window's foot only the top ones.
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    QRegion shape(outline.toFillPolygon().toPolygon());
    // With no parent, or a bottom edge at the parent's foot, the panel is a sheet: the rectangle
    // over its lower half squares off the two bottom corners. At a height of 700 that rectangle
    // starts at y = 350 and is 350 high.
    if (parentWidget() == nullptr || geometry().bottom() >= parentWidget()->height() - 1) {
        shape = shape.united(QRect(0, height() / 2, width(), height() - height() / 2));
    }
    setMask(shape);
    // Not forced: the cards move only when the side-by-side choice changes.
    arrangeSummary(false);
}

// Cards sit in one row from kSideBySideFrom + 40 px of width and stack in one column below it. At
// the threshold they go to (0,0), (0,1), (0,2); one pixel narrower, to (0,0), (1,0), (2,0).
void PricingReviewSheet::arrangeSummary(bool force)
{
    const bool sideBySide = width() >= kSideBySideFrom + 40;
    if (!force && sideBySide == sideBySide_ && summaryHolder_->property("arranged").toBool()) {
        return;
    }
    sideBySide_ = sideBySide;
    summaryHolder_->setProperty("arranged", true);
    auto* grid = static_cast<QGridLayout*>(summaryHolder_->layout());
    std::vector<QWidget*> cards;
    // The cards are collected before any removal, since removing items while walking the layout
    // would shift the indices.
    for (int i = 0; i < grid->count(); ++i) {
        cards.push_back(grid->itemAt(i)->widget());
    }
    for (QWidget* card : cards) {
        grid->removeWidget(card);
    }
    for (int i = 0; i < static_cast<int>(cards.size()); ++i) {
        grid->addWidget(cards[static_cast<std::size_t>(i)], sideBySide ? 0 : i, sideBySide ? i : 0);
    }
}

// Resolves false at once without an overlay host. The barrier owns the controller and the sheet,
// so deleting it takes both along.
QCoro::Task<bool> showPricingReview(QWidget* context, const Localization& localization, PricingReviewRequest request,
                                    ReviewSheetLook look)
{
    AppOverlayHost* host = AppOverlayHost::of(context);
    if (host == nullptr) {
        co_return false;
    }
    auto* barrier = new AppModalBarrier(localization.tr(LocalizationKeys::featureUxReviewTitle));
    auto* controller = new ReviewSheetController(std::move(request.set), std::move(request.context),
                                                 std::move(request.validation), std::move(request.fix), barrier);
    auto* sheet = new PricingReviewSheet(*controller, localization, look, barrier);
    barrier->setPanel(sheet);
    const Completer<bool> result;
    // Completes with the controller's result, hides the barrier and deletes it once this signal
    // has returned.
    QObject::connect(controller, &ReviewSheetController::finished, barrier, [result, barrier](bool applied) {
        result.complete(applied);
        barrier->hide();
        barrier->deleteLater();
    });
    // Covers a barrier destroyed without the controller finishing: the caller gets false.
    QObject::connect(barrier, &QObject::destroyed, [result] { result.complete(false); });
    // Esc does what the back button does, which stays disabled while applying; a click beside
    // the panel closes the sheet, never the dialog.
    QObject::connect(barrier, &AppModalBarrier::dismissed, controller, [controller] {
        if (!controller->applying()) {
            controller->dismiss();
        }
    });
    // At kDialogFromWidth and above the panel is a centred dialog of at most 1120 x 760 inside the
    // inset, so a 1000 x 700 barrier gives 936 x 636 at (32, 32); its bottom stays off the
    // barrier's foot, so resizeEvent keeps all four corners rounded. Narrower, it is a full-width
    // sheet pinned to the foot, which a click beside it may dismiss.
    QObject::connect(barrier, &AppModalBarrier::resized, sheet, [barrier, sheet] {
        const int width = barrier->width();
        const int height = barrier->height();
        barrier->setDismissedByClick(width < PricingReviewSheet::kDialogFromWidth);
        if (width >= PricingReviewSheet::kDialogFromWidth) {
            const int panelWidth = std::min(kDialogMaxWidth, width - 2 * kInset);
            const int panelHeight = std::min(kDialogMaxHeight, height - 2 * kInset);
            sheet->setGeometry((width - panelWidth) / 2, (height - panelHeight) / 2, panelWidth, panelHeight);
        } else {
            const int panelHeight = static_cast<int>(height * kSheetHeightShare);
            sheet->setGeometry(0, height - panelHeight, width, panelHeight);
        }
    });
    // The barrier is shown before waiting, so the result can only come from the user's interaction
    // or its destruction.
    host->add(barrier);
    co_return co_await result.result();
}

}  // namespace ferrolin
