/*
 * Builds the review step of bulk pricing: a header with the apply button, the pricing rules (faded
 * and blocked while busy), a flow of metric tiles, one row per shown product with its revert or
 * write-failure chip, and a sheet listing a product's territory prices. PreviewPanel::present
 * takes a whole PreviewPanelView each time: it keeps the summary while the preview pointer is
 * unchanged, then refreshes the metric tiles and rebuilds the body only when the derived ShownBody
 * differs. A rebuild inserts new rows hidden in front of the old ones, and revealRows shows them a
 * slice per event-loop turn, deleting one old row for each new row shown. Rows and the header each
 * switch between side-by-side and stacked layouts at their own width breakpoint.
 */
#include "ui/bulk_pricing/sections/preview_panel.h"

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>

#include "foundation/locale_format.h"
#include "foundation/message_format.h"
#include "foundation/text.h"
#include "logic/bulk_pricing/bulk_preview_rules.h"
#include "logic/territory_names.h"
#include "ui/design_system/app_color_tokens.h"
#include "ui/design_system/app_control_area.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_icon.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_typography.h"
#include "ui/design_system/flow_layout.h"
#include "ui/widgets/view_helpers.h"
#include "utils/currency_format.h"
#include "utils/localization.h"

namespace ferrolin {

namespace {

// From the old price to the new one in the reading direction: "→" left to right, "←" right to
// left (the arrow is not mirrored by the text layout).
QString changeArrow()
{
    // The choice follows the application's layout direction, not this widget's, and the arrow
    // keeps a space on each side so it sits between the two formatted prices.
    return QGuiApplication::isRightToLeft() ? QStringLiteral(" \u2190 ") : QStringLiteral(" \u2192 ");
}

// The Google Play look-up reads the change history, not the App Store.
constexpr const char* kCheckingHistory = "bulk_pricing.titles.checking_history";

// Compared with the whole window's width in arrangeHeader: below 720 px the title and the apply
// button stack and the button spans the width.
constexpr int kHeaderBreakpoint = 720;
// The object name of a tile's figure, which a new figure replaces in place.
constexpr const char* kMetricValueName = "bulkPreviewMetricValue";
// A row narrower than this stacks its parts. minimumSizeHint caps the row's minimum at one pixel
// less, so a layout can still hand it a width that triggers stacking.
constexpr int kRowBreakpoint = 760;
// The chip's fixed width while a row is side by side. The heading's "revert status" caption takes
// the same width so it lines up above the chips.
constexpr int kChipWidth = 176;
// The floor for previewButtonsWidth; translations whose button texts are wider raise it.
constexpr int kButtonsWidth = 126;

// Plain text, so product names and translated strings with markup characters are shown literally
// rather than read as rich text.
QLabel* plain(const QString& value, AppTextRole role)
{
    QLabel* label = styledLabel(value, std::move(role));
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A number in a title style above its label.
QWidget* metricBox(const QString& value, const QString& label, AppIconRole icon, bool highlight)
{
    // The icon takes the warning colour when highlighted, the primary colour otherwise; the figure
    // is named so presentMetrics can find it later and swap its text without rebuilding the tile.
    auto* content = new QWidget;
    auto* row = appRow(content, 8);
    row->addWidget(
        new AppIconView(icon, 18, tokenColor(highlight ? &AppColorTokens::warning : &AppColorTokens::primary)), 0,
        Qt::AlignTop);
    auto* column = appColumn(nullptr, 2);
    QLabel* figure = plain(value, AppTextRole{&AppTypography::cardTitle});
    figure->setObjectName(QString::fromLatin1(kMetricValueName));
    column->addWidget(figure);
    QLabel* caption = plain(label, AppTextRole{&AppTypography::caption});
    caption->setWordWrap(true);
    column->addWidget(caption);
    row->addLayout(column);
    auto* surface = new AppSurface(content, {.variant = AppSurfaceVariant::flat, .padding = {12, 10, 12, 10}});
    // Keeps the flow layout from squeezing a tile below 150 px; a narrow panel wraps tiles to
    // another line instead.
    surface->setMinimumWidth(150);
    // A figure stays readable while a card or toast shows.
    declareReadable(*surface);
    return surface;
}

// The width of the column of a row's buttons: the widest text any of them may show in the
// language (with the icon and padding the button draws), and never narrower than the design's
// width, so a long word such as "Zurücknehmen" is never cut.
int previewButtonsWidth(const Localization& localization)
{
    // Starts at the design width, so the result is never below 126 even if every text is shorter.
    int width = kButtonsWidth;
    const QStringList texts{localization.tr(LocalizationKeys::commonDetails),
                            localization.tr(LocalizationKeys::commonRevert),
                            localization.tr(LocalizationKeys::bulkPricingTitlesCheckingApple),
                            localization.trKey(QString::fromLatin1(kCheckingHistory))};
    for (const QString& text : texts) {
        // Each probe is a parentless outline button, measured and then freed by the unique_ptr.
        // Every text is measured with an icon so the widest possible button sets the bound. For
        // example, hints of 110, 140, 120 and 150 give 150.
        const std::unique_ptr<QPushButton> probe(appButton(text, AppButtonVariant::outline, {}));
        probe->setIcon(AppIcon::icon(AppIconRole::refresh));
        width = std::max(width, probe->sizeHint().width());
    }
    return width;
}

// A count over its caption, both centred. The count goes through formatCount so it follows the
// locale's number format.
QWidget* pill(int value, const QString& label)
{
    auto* box = new QWidget;
    auto* column = appColumn(box, 0);
    column->addWidget(plain(QString::fromStdString(formatCount(value)), AppTextRole{&AppTypography::bodyStrong}), 0,
                      Qt::AlignHCenter);
    column->addWidget(plain(label, AppTextRole{&AppTypography::caption}), 0, Qt::AlignHCenter);
    return box;
}

// A Google Play product has no scheduled change: what it can revert is its newest recorded
// write, read from the change history, whose earlier prices are written back.
constexpr const char* kEarlierPricesRestorable = "bulk_pricing.subtitles.earlier_prices_restorable";
// These keys have no LocalizationKeys entry, so they are looked up by their dotted names through
// trKey.
constexpr const char* kNoRecordedChange = "bulk_pricing.titles.no_recorded_change";
constexpr const char* kNothingRecorded = "bulk_pricing.subtitles.nothing_recorded_to_revert";
constexpr const char* kLookingForRecordedChange = "bulk_pricing.subtitles.looking_for_recorded_change";

// The chip's words: the App Store's scheduled changes, Google Play's recorded writes.
struct ChipWords {
    QString title;
    QString subtitle;
    QColor AppColorTokens::*colour;
    AppIconRole icon;
};

// google picks the change-history texts, otherwise the scheduled-change ones. checking shows a
// muted running icon and available a success icon. none breaks out to the final return, which also
// serves any value outside the enum, so an unhandled status reads as nothing to revert.
ChipWords revertWords(const Localization& localization, RevertStatus status, bool google)
{
    const auto key = [&localization](const char* dotted) { return localization.trKey(QString::fromLatin1(dotted)); };
    switch (status) {
    case RevertStatus::checking:
        return {google ? key(kCheckingHistory) : localization.tr(LocalizationKeys::bulkPricingTitlesCheckingApple),
                google ? key(kLookingForRecordedChange)
                       : localization.tr(LocalizationKeys::bulkPricingSubtitlesLookingForScheduledChanges),
                &AppColorTokens::mutedForeground, AppIconRole::running};
    case RevertStatus::available:
        return {localization.tr(LocalizationKeys::bulkPricingTitlesRevertAvailable),
                google ? key(kEarlierPricesRestorable)
                       : localization.tr(LocalizationKeys::bulkPricingSubtitlesScheduledChangeFound),
                &AppColorTokens::success, AppIconRole::success};
    case RevertStatus::none:
        break;
    }
    return {google ? key(kNoRecordedChange) : localization.tr(LocalizationKeys::bulkPricingTitlesNoFutureChange),
            google ? key(kNothingRecorded)
                   : localization.tr(LocalizationKeys::bulkPricingSubtitlesNothingScheduledToRevert),
            &AppColorTokens::foregroundSubtle, AppIconRole::info};
}

// What the last apply did not write of the product, and the store's reason, in the chip's place.
ChipWords failureWords(const Localization& localization, const BulkPricingWriteFailure& failure)
{
    // partlyWritten picks between the two titles; the store's reason is passed through trText, so
    // it shows in the user's language. The chip is drawn in the destructive colour with an error
    // icon.
    return {localization.trKey(failure.partlyWritten ? QStringLiteral("bulk_pricing.titles.partly_updated")
                                                     : QStringLiteral("bulk_pricing.titles.not_updated")),
            localization.trText(failure.reason), &AppColorTokens::destructive, AppIconRole::error};
}

// When detailOut is given it receives the subtitle label, so the caller can name it; with nullptr
// the label is only reachable through the chip. The text column gets the row's stretch, so the
// icon keeps its size.
QWidget* revertChip(const ChipWords& words, QLabel** detailOut)
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("bulk-revert-status"));
    auto* row = appRow(content, 6);
    row->addWidget(new AppIconView(words.icon, 16, tokenColor(words.colour)), 0, Qt::AlignTop);
    auto* column = appColumn(nullptr, 0);
    // Wrapped rather than elided: the chip's column is narrow and every word of it matters.
    QLabel* heading = plain(words.title, AppTextRole{&AppTypography::label, tokenColor(words.colour)});
    heading->setWordWrap(true);
    QLabel* detail = plain(words.subtitle, AppTextRole{&AppTypography::caption});
    detail->setWordWrap(true);
    column->addWidget(heading);
    column->addWidget(detail);
    row->addLayout(column, 1);
    if (detailOut != nullptr) {
        *detailOut = detail;
    }
    return new AppSurface(content, {.variant = AppSurfaceVariant::flat, .padding = {8, 6, 8, 6}});
}

}  // namespace

// ---- PreviewRow ------------------------------------------------------------------------------

PreviewRow::PreviewRow(const Localization& localization, const BulkPricingPreviewItem& item, RevertStatus status,
                       bool isPreparing, int buttonsWidth, std::function<void()> onDetails,
                       std::function<void()> onRevert, QWidget* parent)
    : QWidget(parent)
    , onDetails_(onDetails)
    , buttonsWidth_(buttonsWidth)
    , status_(status)
{
    // The pointing cursor marks the whole row as clickable; a left-button release on it opens the
    // details, see mouseReleaseEvent.
    setObjectName(QStringLiteral("bulk-preview-row"));
    setCursor(Qt::PointingHandCursor);

    auto* summary = new QWidget;
    auto* summaryColumn = appColumn(summary, 2);
    QLabel* name = plain(shownName(item.displayName()), AppTextRole{&AppTypography::bodyStrong});
    // A name in Latin letters still starts where the page's lines start.
    alignToLayoutStart(*name);
    name->setWordWrap(true);
    // Caps the name at two lines plus two pixels. For example, a line spacing of 18 gives 38 px;
    // longer names wrap and their third line is cut off.
    name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 2);
    summaryColumn->addWidget(name);
    // A product with no tier text shows no price line; the fixed prices below follow the same
    // rule.
    if (const std::optional<UserText> tier = tierText(item)) {
        // Wrapped: in a narrow window the prices go to a second line rather than widen the page.
        QLabel* prices = plain(localization.trText(*tier), AppTextRole{&AppTypography::caption});
        prices->setWordWrap(true);
        summaryColumn->addWidget(prices);
    }
    if (const std::optional<UserText> fixed = fixedPriceText(item)) {
        QLabel* kept = plain(localization.trText(*fixed), AppTextRole{&AppTypography::caption});
        kept->setObjectName(QStringLiteral("bulk-preview-fixed-prices"));
        kept->setWordWrap(true);
        summaryColumn->addWidget(kept);
    }

    const BulkRowStats counts = rowStats(item);
    auto* stats = new QWidget;
    auto* statsRow = appRow(stats, 12);
    // A row with an entity takes its platform from it; otherwise it takes it from the draft. The
    // platform picks the label of the territory pill.
    const StorePlatform platform = item.entity ? item.entity->platform : item.draft.platform;
    statsRow->addWidget(pill(counts.territories, localization.trKey(qt(territoryChangesLabelKey(platform)))));
    statsRow->addWidget(pill(counts.increases, localization.tr(LocalizationKeys::featureUxReviewIncreases)));
    statsRow->addWidget(pill(counts.decreases, localization.tr(LocalizationKeys::featureUxReviewDecreases)));
    // The unknown pill only shows for a non-zero count, so most rows carry three pills.
    if (counts.unknown > 0) {
        statsRow->addWidget(pill(counts.unknown, localization.tr(LocalizationKeys::featureUxPricingUnknown)));
    }

    // Any item that isApple does not recognise is treated as Google Play for the chip and button
    // texts.
    const bool google = !isAppleItem(item);
    // A write failure takes the revert chip's place, and the row then shows no revert status at
    // all. failure_ is filled by revertChip through the out pointer before it is named.
    if (item.writeFailure) {
        chip_ = revertChip(failureWords(localization, *item.writeFailure), &failure_);
        failure_->setObjectName(QStringLiteral("bulk-preview-write-failure"));
        setProperty("writeFailed", true);
    } else {
        chip_ = revertChip(revertWords(localization, status, google), nullptr);
    }
    details_ = appButton(localization.tr(LocalizationKeys::commonDetails), AppButtonVariant::outline, onDetails);
    details_->setObjectName(QStringLiteral("bulk-preview-details"));
    QString revertText = localization.tr(LocalizationKeys::commonRevert);
    // While a revert is being prepared, the revert button shows the platform's "checking" text and
    // a running icon instead of its usual text and icon.
    if (isPreparing) {
        revertText = google ? localization.trKey(QString::fromLatin1(kCheckingHistory))
                            : localization.tr(LocalizationKeys::bulkPricingTitlesCheckingApple);
    }
    revert_ = appButton(revertText, AppButtonVariant::outline, onRevert);
    revert_->setObjectName(QStringLiteral("bulk-preview-revert"));
    revert_->setIcon(AppIcon::icon(isPreparing ? AppIconRole::running : AppIconRole::refresh));
    auto* buttonBox = new QWidget;
    // The buttons sit one above the other beside a wide row and side by side under a stacked row;
    // arrange flips this against the row's own direction.
    buttons_ = new QBoxLayout(QBoxLayout::TopToBottom, buttonBox);
    buttons_->setContentsMargins(0, 0, 0, 0);
    buttons_->setSpacing(6);
    buttons_->addWidget(details_);
    buttons_->addWidget(revert_);

    auto* content = new QWidget;
    layout_ = new QBoxLayout(QBoxLayout::LeftToRight, content);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(12);
    layout_->addWidget(summary, 1);
    layout_->addWidget(stats);
    layout_->addWidget(chip_);
    layout_->addWidget(buttonBox);
    auto* outer = appColumn(this);
    outer->addWidget(new AppSurface(content, {.variant = AppSurfaceVariant::flat, .padding = {12, 10, 12, 10}}));
    // Called with the breakpoint itself, which does not stack, so the row starts side by side with
    // its fixed column widths and arranged_ set before any resize.
    arrange(kRowBreakpoint);
}

void PreviewRow::arrange(int width)
{
    // The early return keeps repeated resizes within one mode from resetting directions and
    // widths. The first call always goes through because arranged_ is still false.
    const bool stacked = width < kRowBreakpoint;
    if (arranged_ && stacked == stacked_) {
        return;
    }
    arranged_ = true;
    stacked_ = stacked;
    layout_->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    buttons_->setDirection(stacked ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // details_->parentWidget() is the button box. Side by side, the chip and the button box are
    // pinned to exactly their widths so rows line up in columns. For example, width 800 pins the
    // chip to 176, while width 700 frees both to any width.
    for (auto [widget, fixed] : {std::pair{chip_, kChipWidth}, std::pair{details_->parentWidget(), buttonsWidth_}}) {
        widget->setMinimumWidth(stacked ? 0 : fixed);
        widget->setMaximumWidth(stacked ? QWIDGETSIZE_MAX : fixed);
    }
}

QSize PreviewRow::minimumSizeHint() const
{
    // Without the cap, a side-by-side minimum of, say, 900 px would keep every parent from
    // narrowing the row under 760, and it would never stack. A smaller minimum, such as 500, is
    // kept as is.
    QSize hint = QWidget::minimumSizeHint();
    hint.setWidth(std::min(hint.width(), kRowBreakpoint - 1));
    return hint;
}

void PreviewRow::resizeEvent(QResizeEvent* event)
{
    // The base handler runs first, then the new width picks the layout.
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}

void PreviewRow::mouseReleaseEvent(QMouseEvent* event)
{
    // Only the left button with a details callback set opens the details; other buttons and a
    // missing callback do nothing beyond the base handling.
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && onDetails_) {
        onDetails_();
    }
}

// ---- PreviewPanel ----------------------------------------------------------------------------

PreviewPanel::PreviewPanel(const Localization& localization, Actions actions, QWidget* parent)
    : QWidget(parent)
    , localization_(localization)
    , actions_(std::move(actions))
{
    setObjectName(QStringLiteral("bulk-preview-panel"));
    auto* title = new QWidget;
    auto* titleRow = appRow(title, 10);
    titleRow->addWidget(new AppIconView(AppIconRole::preview, 22, tokenColor(&AppColorTokens::primary)), 0,
                        Qt::AlignTop);
    auto* titleColumn = appColumn(nullptr, 2);
    titleColumn->addWidget(plain(localization.tr(LocalizationKeys::bulkPricingTitlesReviewChanges),
                                 AppTextRole{&AppTypography::cardTitle}));
    QLabel* description = plain(localization.tr(LocalizationKeys::bulkPricingDescriptionsReviewChanges),
                                AppTextRole{&AppTypography::caption});
    description->setWordWrap(true);
    titleColumn->addWidget(description);
    titleRow->addLayout(titleColumn, 1);

    // The click reads applyAction_ when it happens, so it runs whatever the latest present set,
    // and a null action does nothing.
    apply_ = appButton(localization.tr(LocalizationKeys::bulkPricingButtonsApplyInBackground),
                       AppButtonVariant::primary, [this] {
                           if (applyAction_) {
                               applyAction_();
                           }
                       });
    apply_->setObjectName(QStringLiteral("bulk-preview-apply"));
    apply_->setIcon(AppIcon::icon(AppIconRole::check));

    auto* headerBox = new QWidget;
    // Kept as a member so arrangeHeader can flip its direction and padding on resize.
    header_ = new QBoxLayout(QBoxLayout::LeftToRight, headerBox);
    header_->setContentsMargins(18, 18, 18, 18);
    header_->setSpacing(12);
    header_->addWidget(title, 1);
    header_->addWidget(apply_, 0, Qt::AlignVCenter);

    // actions_ is already filled from the constructor's argument here, because members initialise
    // before the body runs.
    rules_ = new PricingRulesPanel(localization, actions_.rules);
    rules_->setObjectName(QStringLiteral("bulk-preview-pricing-rules"));
    rulesHolder_ = new QWidget;
    appColumn(rulesHolder_)->addWidget(rules_);
    // The opacity effect starts fully opaque; present animates it when the busy state changes.
    auto* fade = new QGraphicsOpacityEffect(rulesHolder_);
    fade->setOpacity(1.0);
    rulesHolder_->setGraphicsEffect(fade);

    metricsHolder_ = new QWidget;
    (void)new FlowLayout(metricsHolder_, 10, 10);

    auto* bodyBox = new QWidget;
    // body_ holds, in order, the decrease banner, the rows' heading, the new rows, any rows still
    // retiring, the "more" caption and the error lines.
    body_ = appColumn(bodyBox, 8);

    auto* content = new QWidget;
    auto* column = appColumn(content, 14);
    column->addWidget(headerBox);
    auto* inner = new QWidget;
    auto* innerColumn = appColumn(inner, 14);
    innerColumn->setContentsMargins(18, 0, 18, 18);
    innerColumn->addWidget(rulesHolder_);
    innerColumn->addWidget(metricsHolder_);
    innerColumn->addWidget(bodyBox);
    column->addWidget(inner);
    auto* outer = appColumn(this);
    outer->addWidget(new AppSurface(content, {.variant = AppSurfaceVariant::raised, .padding = {0, 0, 0, 0}}));
    // Measured once for this localization and shared by every row and by the heading's slot, so
    // the button columns line up across rows.
    buttonsWidth_ = previewButtonsWidth(localization);
    // Single-shot with a zero interval: each start fires on the next turn of the event loop, and
    // revealRows restarts it until every row is shown.
    revealTimer_ = new QTimer(this);
    revealTimer_->setSingleShot(true);
    revealTimer_->setInterval(0);
    connect(revealTimer_, &QTimer::timeout, this, &PreviewPanel::revealRows);
    // Sets the header's direction and padding before the first resize event arrives.
    arrangeHeader();
}

void PreviewPanel::present(const PreviewPanelView& view)
{
    // The rules panel is refreshed on every call; only the fade and the input blocking depend on a
    // change in busy.
    rules_->present(view.rules);
    // Busy blocks the mouse on the rules and disables them, then fades them to 0.6 over 150 ms;
    // idle fades them back to 1.0. Each animation deletes itself once it stops.
    if (shownBusy_ != view.busy) {
        shownBusy_ = view.busy;
        rulesHolder_->setAttribute(Qt::WA_TransparentForMouseEvents, view.busy);
        rulesHolder_->setEnabled(!view.busy);
        auto* fade = qobject_cast<QGraphicsOpacityEffect*>(rulesHolder_->graphicsEffect());
        auto* animation = new QPropertyAnimation(fade, "opacity", this);
        animation->setDuration(150);
        animation->setEndValue(view.busy ? 0.6 : 1.0);
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }

    // A preview never changes once made: its counts are taken when it comes, in one walk.
    if (view.preview != preview_) {
        // A summary passed with the view is used as is; otherwise it is computed once here, and a
        // null preview leaves an empty summary.
        preview_ = view.preview;
        if (!preview_) {
            summary_ = {};
        } else {
            summary_ = view.summary ? *view.summary : previewSummary(*preview_);
        }
    }
    // Apply is only offered when not busy and at least one product changes. For example,
    // changedProducts 0 gives a null action and a disabled button.
    applyAction_ = view.busy || summary_.changedProducts == 0 ? nullptr : view.onApply;
    apply_->setEnabled(static_cast<bool>(applyAction_));
    // Runs after summary_ is updated, since the tiles' figures come from it.
    presentMetrics(view.revertUnavailable, view.rules.platform);

    // ShownBody holds everything the body's widgets depend on, so comparing it decides whether to
    // rebuild. Each row's status prefers checking over revertible: checking and revertible
    // together give checking. A missing callback counts as false.
    ShownBody body{.preview = preview_.get(), .busy = view.busy, .headerStacked = headerStacked_, .rows = {}};
    if (preview_) {
        for (const std::size_t index : summary_.shownReady) {
            const BulkPricingPreviewItem& item = preview_->items[index];
            const bool revertible = view.canRevert && view.canRevert(item);
            const bool checking = view.isCheckingRevert && view.isCheckingRevert(item);
            body.rows.push_back({.status = checking ? RevertStatus::checking
                                                    : (revertible ? RevertStatus::available : RevertStatus::none),
                                 .preparing = view.isPreparingRevert && view.isPreparingRevert(item),
                                 .revertible = revertible});
        }
    }
    // Repeated presents with the same inputs leave the rows alone, including any reveal still in
    // progress.
    if (shownBody_ != body) {
        presentBody(view, std::move(body));
    }
}

void PreviewPanel::presentMetrics(int revertUnavailable, StorePlatform platform)
{
    // The tile of products that cannot be reverted stays for the panel's preview once it showed.
    if (!preview_ || platform != metricsPlatform_) {
        // The flag clears without a preview or when the platform changes, so a new platform starts
        // without the revert-unavailable tile until previewMetrics includes it.
        revertShown_ = false;
    }
    metricsPlatform_ = platform;
    std::vector<std::pair<std::string, QString>> metrics;
    for (const BulkPreviewMetric& metric : previewMetrics(summary_, revertUnavailable, platform, revertShown_)) {
        metrics.emplace_back(metric.labelKey, QString::number(metric.value));
        // Once the revert-unavailable tile appears, the flag stays set for later calls and is
        // passed back into previewMetrics.
        revertShown_ = revertShown_ || metric.labelKey == "bulk_pricing.labels.revert_unavailable";
    }
    auto* flow = metricsHolder_->layout();
    // The count check makes the first call build its tiles even when metrics_ already equals the
    // new list.
    if (metrics == metrics_ && flow->count() > 0) {
        return;
    }
    // The same tiles with other figures take them in place: nothing around them moves.
    const bool highlighted = std::ranges::any_of(metrics_, [this](const auto& metric) {
        return metric.first == "bulk_pricing.labels.errors" && metric.second != QStringLiteral("0");
    });
    const bool highlight = summary_.errors > 0;
    // Tiles can be reused only when their count, their keys in order and their highlight all
    // match; then only the figures change.
    const bool sameTiles = flow->count() == static_cast<int>(metrics.size()) && highlighted == highlight
        && std::ranges::equal(metrics, metrics_,
                              [](const auto& now, const auto& was) { return now.first == was.first; });
    if (sameTiles) {
        for (std::size_t i = 0; i < metrics.size(); ++i) {
            if (auto* figure = flow->itemAt(static_cast<int>(i))
                                   ->widget()
                                   ->findChild<QLabel*>(QString::fromLatin1(kMetricValueName))) {
                figure->setText(metrics[i].second);
            }
        }
        metrics_ = std::move(metrics);
        return;
    }
    metrics_ = std::move(metrics);
    // Every old tile and its layout item are deleted before new tiles are built.
    while (QLayoutItem* old = flow->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    // Icons go by position: the tile at index i takes the i-th of these five.
    const std::vector<AppIconRole> icons{AppIconRole::apps, AppIconRole::changes, AppIconRole::check,
                                         AppIconRole::warning, AppIconRole::refresh};
    for (std::size_t i = 0; i < metrics_.size(); ++i) {
        // Only the errors tile is highlighted, and only while summary_ has errors.
        const bool warns = highlight && metrics_[i].first == "bulk_pricing.labels.errors";
        QWidget* tile = metricBox(metrics_[i].second, localization_.trKey(qt(metrics_[i].first)), icons[i], warns);
        flow->addWidget(tile);
        // In the frame the old tiles go, not a turn later as a layout shows a new child: the
        // page never shrinks for a frame meanwhile.
        tile->show();
    }
}

void PreviewPanel::presentBody(const PreviewPanelView& view, ShownBody body)
{
    // Rows in sight stay until their replacements show: the earlier presentation's shown rows
    // first, then those it still meant to replace. Rows not shown yet go at once.
    std::vector<QPointer<QWidget>> retiring;
    // Rows never revealed are deleted at once, since nobody saw them. Shown rows go first into the
    // retiring list, then the still-living rows an earlier presentation meant to retire, so
    // revealRows deletes them in that order.
    for (const QPointer<PreviewRow>& row : rows_) {
        if (row && row->isHidden()) {
            delete row.data();
        } else if (row) {
            retiring.emplace_back(row.data());
        }
    }
    std::ranges::copy_if(retiring_, std::back_inserter(retiring),
                         [](const QPointer<QWidget>& row) { return !row.isNull(); });
    retiring_ = std::move(retiring);
    rows_.clear();
    revealed_ = 0;
    // The loop walks backwards so takeAt leaves the lower indices valid. Everything except the
    // retiring rows leaves the layout, which removes banner_ and more_; that is why those pointers
    // are cleared below.
    for (int index = body_->count() - 1; index >= 0; --index) {
        QWidget* widget = body_->itemAt(index)->widget();
        if (std::find(retiring_.begin(), retiring_.end(), widget) == retiring_.end()) {
            delete body_->takeAt(index);
            delete widget;
        }
    }
    more_ = nullptr;
    banner_ = nullptr;
    // Set before buildBody, which reads the row states from shownBody_.
    shownBody_ = std::move(body);
    if (preview_) {
        buildBody(view);
    }
    // In sight, the first rows show on the next turn too: the rows they replace may hold the
    // button whose click led here.
    if (isVisible()) {
        revealTimer_->start();
    } else {
        revealRows();
    }
}

// Above the rows the decrease warning and the rows' heading, under them the count of the others
// and the failed rows, each shown at once in the frame that removed the earlier ones (a layout
// would show them a turn later, and the page would shrink for a frame); the rows themselves are
// made hidden, in front of the rows they replace.
void PreviewPanel::buildBody(const PreviewPanelView& view)
{
    // at counts the insertion point from the top, so the banner, the heading and the new rows go
    // in front of any retiring rows still in the layout.
    int at = 0;
    if (!summary_.decreaseCountries.empty()) {
        // The territories by their names in the user's language, not their codes.
        const std::string locale = localization_.locale().toStdString();
        // A code without a known name is listed as the code itself; the names are then sorted in
        // the user's locale and joined by formatList into the banner text.
        std::vector<std::string> names;
        for (const std::string& code : summary_.decreaseCountries) {
            names.push_back(territoryDisplayName(code, territoryNames_, locale).value_or(code));
        }
        names = inNameOrder(std::move(names), locale);
        banner_ = new AppInlineBanner(localization_.tr(LocalizationKeys::featureUxReviewApplePriceDecreaseTitle),
                                      localization_.tr(LocalizationKeys::featureUxReviewApplePriceDecreaseDescription,
                                                       {{QStringLiteral("countries"), qt(formatList(names))}}),
                                      AppStatusTone::warning);
        body_->insertWidget(at++, banner_);
        banner_->show();
    }
    if (summary_.readyCount > 0) {
        auto* heading = new QWidget;
        auto* headingRow = appRow(heading, 8);
        headingRow->addWidget(plain(localization_.tr(LocalizationKeys::bulkPricingLabelsProductsToUpdate),
                                    AppTextRole{&AppTypography::label}),
                              1);
        // The heading only labels the chip and button columns while the header is side by side.
        // Its caption is as wide as a chip, and the slot is the button column plus the row
        // layout's 12 px spacing, so they sit above those columns.
        if (!headerStacked_) {
            QLabel* caption = plain(localization_.tr(LocalizationKeys::bulkPricingLabelsRevertStatus),
                                    AppTextRole{&AppTypography::caption});
            caption->setFixedWidth(kChipWidth);
            headingRow->addWidget(caption);
            auto* slot = new QWidget;
            slot->setFixedWidth(buttonsWidth_ + 12);
            headingRow->addWidget(slot);
        }
        body_->insertWidget(at++, heading);
        heading->show();
    }
    for (std::size_t shown = 0; shown < summary_.shownReady.size(); ++shown) {
        const BulkPricingPreviewItem& item = preview_->items[summary_.shownReady[shown]];
        const ShownRow& row = shownBody_->rows[shown];
        std::function<void()> onRevert;
        // A revert action is only given to a revertible row that is not checking or preparing,
        // while the panel is not busy; otherwise the row gets an empty function.
        if (!view.busy && row.status != RevertStatus::checking && !row.preparing && row.revertible) {
            // item is captured by copy, so each callback holds its own BulkPricingPreviewItem
            // rather than a reference into preview_.
            onRevert = [this, item] { actions_.revert(item); };
        }
        auto* widget = new PreviewRow(
            localization_, item, row.status, row.preparing, buttonsWidth_, [this, item] { actions_.showDetails(item); },
            onRevert);
        // Shown by revealRows(), not by the layout.
        widget->hide();
        body_->insertWidget(at++, widget);
        rows_.emplace_back(widget);
    }
    // The caption counts the ready products beyond those shown: readyCount minus kShownRows.
    if (summary_.readyCount > static_cast<std::size_t>(kShownRows)) {
        more_ = plain(localization_.tr(LocalizationKeys::bulkPricingMessagesMoreProducts,
                                       {{QStringLiteral("count"), QString::number(summary_.readyCount - kShownRows)}}),
                      AppTextRole{&AppTypography::caption});
        more_->setObjectName(QStringLiteral("bulk-preview-more"));
        // The caption and the error lines use addWidget, so they land after any retiring rows and
        // stay below the new rows.
        body_->addWidget(more_);
        more_->show();
    }
    if (!summary_.shownErrors.empty()) {
        QLabel* heading = plain(localization_.tr(LocalizationKeys::bulkPricingLabelsRowsNeedingAttention),
                                AppTextRole{&AppTypography::label});
        body_->addWidget(heading);
        heading->show();
    }
    for (const std::size_t index : summary_.shownErrors) {
        // Each error line takes its text from previewRowErrorText, in the destructive colour, and
        // wraps.
        QLabel* line = plain(localization_.trText(previewRowErrorText(preview_->items[index])),
                             AppTextRole{&AppTypography::caption, tokenColor(&AppColorTokens::destructive)});
        line->setObjectName(QStringLiteral("bulk-preview-error"));
        line->setWordWrap(true);
        body_->addWidget(line);
        line->show();
    }
}

// Styling and laying out a row takes some milliseconds: a panel in sight shows a few rows per
// turn of the event loop, each taking the place of a row of the earlier presentation, so the
// window answers meanwhile and the page keeps its height. A hidden panel shows them all.
void PreviewPanel::revealRows()
{
    // A hidden panel takes every remaining row in one call.
    const std::size_t slice = isVisible() ? kRowsPerSlice : rows_.size();
    const std::size_t end = std::min(rows_.size(), revealed_ + slice);
    std::size_t replaced = 0;
    // A null row, one already deleted elsewhere, is skipped but still counts toward the slice and
    // the replacements.
    for (; revealed_ < end; ++revealed_, ++replaced) {
        if (rows_[revealed_]) {
            rows_[revealed_]->show();
        }
    }
    const bool done = revealed_ == rows_.size();
    // Each row shown retires one old row; once the last row shows, all the rest go. For example,
    // 12 new rows, 20 retiring ones and a slice of 5 delete 5, then 5, and finally the remaining
    // 10 on the third turn.
    const auto retired = retiring_.begin()
        + static_cast<std::ptrdiff_t>(done ? retiring_.size() : std::min(replaced, retiring_.size()));
    for (auto row = retiring_.begin(); row != retired; ++row) {
        // A retiring row already gone yields a null pointer, and deleting it does nothing.
        delete row->data();
    }
    retiring_.erase(retiring_.begin(), retired);
    if (!done) {
        revealTimer_->start();
    }
}

// Includes rows not yet revealed, and leaves out any row already deleted.
std::vector<PreviewRow*> PreviewPanel::rows() const
{
    std::vector<PreviewRow*> current;
    for (const QPointer<PreviewRow>& row : rows_) {
        if (row) {
            current.push_back(row.data());
        }
    }
    return current;
}

std::vector<QLabel*> PreviewPanel::errorRows() const
{
    std::vector<QLabel*> found;
    // findChildren searches all descendants, so only error lines still in the body are found.
    for (QLabel* label : findChildren<QLabel*>(QStringLiteral("bulk-preview-error"))) {
        found.push_back(label);
    }
    return found;
}

void PreviewPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrangeHeader();
}

void PreviewPanel::arrangeHeader()
{
    const QWidget* shell = window();
    // The window's width, not the panel's, decides stacking, so the header follows the whole
    // window even when the panel sits in a narrower column.
    const bool stacked = (shell != nullptr ? shell->width() : width()) < kHeaderBreakpoint;
    // present copies this flag into ShownBody, so the next present after a change rebuilds the
    // body, and the heading gains or loses its column captions.
    headerStacked_ = stacked;
    header_->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    const int padding = stacked ? 14 : 18;
    header_->setContentsMargins(padding, padding, padding, padding);
    // When stacked, the apply button stretches across the header; side by side, it keeps its
    // preferred width.
    apply_->setSizePolicy(stacked ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// ---- BulkPreviewDetailsSheet -----------------------------------------------------------------

BulkPreviewDetailsSheet::BulkPreviewDetailsSheet(const Localization& localization, const BulkPricingPreviewItem& item,
                                                 const std::map<std::string, std::string>& territoryNames,
                                                 QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("bulk-preview-details-sheet"));
    auto* list = new QWidget;
    auto* column = appColumn(list, 0);
    bool first = true;
    // The territories by their names in the user's language, in its alphabetical order.
    const std::string locale = localization.locale().toStdString();
    // Each entry pairs a locale sort key with the territory's label and a pointer into item.rows;
    // the pointers stay valid because item outlives the constructor.
    std::vector<std::pair<std::string, std::pair<TerritoryLabel, const TerritoryPricing*>>> listed;
    for (const TerritoryPricing& row : item.rows) {
        TerritoryLabel label = territoryLabel(row.iso3Code, territoryNames, locale);
        // Only a known code is converted; an empty code stays empty, and the caption under the
        // name is then skipped.
        if (!label.code.empty()) {
            label.code = territoryAlpha2(label.code);
        }
        std::string key = nameSortKey(label.name, locale);
        listed.emplace_back(std::move(key), std::pair{std::move(label), &row});
    }
    // The stable sort keeps the item's own order among territories whose names give equal keys.
    std::ranges::stable_sort(listed, {}, [](const auto& entry) -> const std::string& { return entry.first; });
    for (const auto& [key, shown] : listed) {
        const auto& [territory, rowPointer] = shown;
        const TerritoryPricing& row = *rowPointer;
        // A missing price point becomes nullopt, and priceDirection then yields unknown unless it
        // decides otherwise; both prices are shown through previewPriceText in the row's currency.
        const std::optional<double> oldPrice
            = row.oldPricePoint ? std::optional<double>(row.oldPricePoint->customerPrice) : std::nullopt;
        const std::optional<double> newPrice
            = row.newPricePoint ? std::optional<double>(row.newPricePoint->customerPrice) : std::nullopt;
        LocalizationKeys direction = LocalizationKeys::featureUxPricingUnknown;
        switch (priceDirection(oldPrice, newPrice)) {
        case PriceDirection::up:
            direction = LocalizationKeys::featureUxPricingUp;
            break;
        case PriceDirection::same:
            direction = LocalizationKeys::featureUxPricingSame;
            break;
        case PriceDirection::down:
            direction = LocalizationKeys::featureUxPricingDown;
            break;
        case PriceDirection::unknown:
            break;
        }
        const QStringList line{qt(territory.name),
                               qt(previewPriceText(oldPrice, row.currencyCode)) + changeArrow()
                                   + qt(previewPriceText(newPrice, row.currencyCode)),
                               localization.tr(direction)};
        // The three texts of each territory (name, old-to-new prices, direction) are kept in
        // lines_ in the shown order.
        lines_.push_back(line);
        // Dividers go only between rows, never above the first.
        if (!first) {
            auto* divider = new QWidget;
            divider->setFixedHeight(1);
            divider->setProperty("divider", true);
            column->addWidget(divider);
        }
        first = false;
        auto* rowBox = new QWidget;
        auto* rowLayout = appRow(rowBox, 8);
        rowLayout->setContentsMargins(0, 8, 0, 8);
        auto* place = new QWidget;
        auto* placeColumn = appColumn(place, 0);
        placeColumn->addWidget(new AppElidedLabel(line[0], AppTextRole{&AppTypography::bodyStrong}));
        if (!territory.code.empty()) {
            placeColumn->addWidget(
                new AppElidedLabel(qt(territory.code),
                                   AppTextRole{&AppTypography::caption, tokenColor(&AppColorTokens::mutedForeground)}));
        }
        rowLayout->addWidget(place, 1);
        rowLayout->addWidget(plain(line[1], AppTextRole{&AppTypography::numeric}));
        rowLayout->addWidget(plain(line[2], AppTextRole{&AppTypography::caption}));
        column->addWidget(rowBox);
    }
    // The stretch keeps the rows at the top when the scroll area is taller than the list.
    column->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    column->setContentsMargins(0, 0, 8, 0);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(list);
    // The sheet's own surface shows through the list; after setWidget, which turns the list's
    // background filling on.
    scroll->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    // Short lists show in full and long ones scroll within 520 px. For example, a list hint of 300
    // gives a minimum of 300, while 900 gives 520.
    scroll->setMaximumHeight(520);
    scroll->setMinimumHeight(std::min(520, list->sizeHint().height()));
    auto* outer = appColumn(this);
    outer->addWidget(scroll);
}

}  // namespace ferrolin
