/*
 * Builds the pricing editor's history card. PriceHistorySection binds an AsyncView to the scope's
 * audit log provider. Each list of entries it delivers goes through priceHistoryItems with the
 * product's id and is rendered either as AuditHistoryListItem rows or as a single empty state.
 * Each row shows an outcome badge in a column of shared width, a joined title and a caption capped
 * at two lines. A row moves its badge above the texts when it is narrower than kStackBelow. A tap
 * on a row starts a coroutine that shows the detail sheet and passes it the section's sink for its
 * messages.
 */
#include "ui/pricing_editor/price_history_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <utility>

#include "state/app_scope.h"
#include "state/audit_log_controller.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_icon.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_sections.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_typography.h"
#include "ui/design_system/async_view.h"
#include "ui/pricing_editor/audit_entry_details_sheet.h"
#include "ui/widgets/view_helpers.h"
#include "ui/widgets/write_outcome_view.h"
#include "utils/localization.h"

namespace ferrolin {

namespace {

constexpr int kHeaderIconSize = 20;
constexpr int kRowGap = 8;
constexpr int kCaptionLines = 2;

// The one factory for badges, used by both the rows and the width probe, so the measured width
// matches the badges shown.
AppStatusBadge* outcomeBadge(const QString& label, WriteOutcomeTone tone)
{
    return new AppStatusBadge(label, appToneIcon(tone), appTone(tone));
}

// The widest of the outcome badges, so that the texts of all rows start in one column.
int badgeColumnWidth(const Localization& localization)
{
    int widest = 0;
    for (const WriteOutcomeKind kind :
         {WriteOutcomeKind::allWritten, WriteOutcomeKind::writtenNotConfirmed, WriteOutcomeKind::partlyWritten,
          WriteOutcomeKind::refused, WriteOutcomeKind::notAttempted, WriteOutcomeKind::inProgress,
          WriteOutcomeKind::unknown}) {
        // A default outcome of each kind, with the platform fixed to apple, gives the badge words;
        // only the badge text and tone are read from it.
        const WriteOutcomeWords words = writeOutcomeWords(WriteOutcome{.kind = kind}, StorePlatform::apple);
        // The probe has no parent and is owned by the unique_ptr, so it is freed after its size
        // hint is read and is never shown.
        const std::unique_ptr<AppStatusBadge> probe(outcomeBadge(localization.trText(words.badge), words.tone));
        widest = std::max(widest, probe->sizeHint().width());
    }
    return widest;
}

}  // namespace

AuditHistoryListItem::AuditHistoryListItem(const PriceHistoryRow& row, const Localization& localization,
                                           std::function<void()> onOpen, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("priceHistoryItem"));
    auto* line = new QWidget;
    QHBoxLayout* layout = appRow(line, 12);
    // The badge and the texts: side by side, or the badge above on a narrow row.
    auto* body = new QWidget;
    // Kept in body_ so that resizeEvent can flip its direction between side by side and stacked.
    body_ = appRow(body, 12);
    layout->addWidget(body, 1);
    badge_ = outcomeBadge(localization.trText(row.badge), row.tone);
    auto* badgeColumn = new QWidget;
    // The width is measured again for every row, which builds seven probe badges each time; the
    // fixed width puts every row's texts at the same x.
    badgeColumn->setFixedWidth(badgeColumnWidth(localization));
    appColumn(badgeColumn)->addWidget(badge_, 0, Qt::AlignLeft | Qt::AlignVCenter);
    body_->addWidget(badgeColumn, 0, Qt::AlignLeft | Qt::AlignVCenter);

    auto* texts = new QWidget;
    QVBoxLayout* textColumn = appColumn(texts, 2);
    QStringList title;
    for (const UserText& part : row.title) {
        title.append(localization.trText(part));
    }
    // Each title part is translated, then joined with kCountPartSeparator; for example, parts A
    // and B become A, separator, B, shown on one elided line.
    textColumn->addWidget(new AppElidedLabel(
        title.join(QString::fromUtf8(kCountPartSeparator.data(), static_cast<qsizetype>(kCountPartSeparator.size()))),
        AppTextRole{&AppTypography::bodyStrong}));
    caption_ = styledLabel(qt(row.caption),
                           AppTextRole{&AppTypography::caption, tokenColor(&AppColorTokens::mutedForeground)});
    caption_->setObjectName(QStringLiteral("priceHistoryCaption"));
    caption_->setWordWrap(true);
    // With word wrap on, a caption longer than two line spacings is clipped instead of growing, so
    // the rows keep their height.
    caption_->setMaximumHeight(caption_->fontMetrics().lineSpacing() * kCaptionLines);
    textColumn->addWidget(caption_);
    body_->addWidget(texts, 1);
    layout->addWidget(new AppIconView(AppIconRole::chevronRight, 18, tokenColor(&AppColorTokens::mutedForeground)), 0,
                      Qt::AlignVCenter);

    // The surface wraps the whole line, so a tap anywhere on it runs onOpen. Its accessible label
    // comes from the row's accessibleLabel, not from the visible texts.
    surface_ = new AppSurface(line,
                              {.variant = AppSurfaceVariant::interactive,
                               .padding = QMargins(14, 12, 14, 12),
                               .onTap = std::move(onOpen),
                               .semanticLabel = qt(row.accessibleLabel)});
    appColumn(this)->addWidget(surface_);
}

bool AuditHistoryListItem::isStacked() const
{
    return body_->direction() == QBoxLayout::TopToBottom;
}

void AuditHistoryListItem::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // For example, at width 479 the body stacks top to bottom with spacing 6, and at 480 it lies
    // side by side with spacing 12. The direction is set only when it changes.
    const QBoxLayout::Direction wanted = width() < kStackBelow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (body_->direction() != wanted) {
        body_->setDirection(wanted);
        body_->setSpacing(wanted == QBoxLayout::TopToBottom ? 6 : 12);
    }
}

PriceHistorySection::PriceHistorySection(const ScreenContext& context, PricingEntity product,
                                         QPointer<EditorMessageSink> sink, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , product_(std::move(product))
    , sink_(std::move(sink))
{
    setObjectName(QStringLiteral("priceHistorySection"));
    const Localization& texts = context_.localization;
    auto* card = new QWidget;
    QVBoxLayout* column = appColumn(card, 16);
    column->addWidget(new AppSectionHeader(
        texts.tr(LocalizationKeys::pricingPriceUpdateHistoryTitle),
        new AppIconView(AppIconRole::changes, kHeaderIconSize, tokenColor(&AppColorTokens::primary)),
        texts.tr(LocalizationKeys::pricingPriceUpdateHistoryDescription)));

    rows_ = new QWidget;
    rows_->setObjectName(QStringLiteral("priceHistoryRows"));
    (void)appColumn(rows_, kRowGap);
    // The AsyncView takes the loading and failure states, with three skeleton lines and the
    // audit-log failure key, so rows_ only ever holds rows or the empty state.
    view_ = new AsyncView(rows_, texts, {.failureKey = LocalizationKeys::failedToLoadAuditLog, .skeletonLines = 3});
    column->addWidget(view_);
    appColumn(this)->addWidget(new AppSurface(card));

    // Each list of entries the provider delivers is passed to render.
    view_->bind(context_.scope.auditLogProvider(),
                [this](const std::vector<AuditLogEntry>& entries) { render(entries); });
}

void PriceHistorySection::render(const std::vector<AuditLogEntry>& entries)
{
    std::vector<PriceHistoryItem> history = priceHistoryItems(entries, product_.id);
    // Rebuilding is skipped only when the items equal the last ones and something is already
    // shown. Because history_ starts empty, the second check lets a first delivery with no push
    // still build the empty state.
    if (history == history_ && (!items_.empty() || empty_ != nullptr)) {
        return;
    }
    history_ = std::move(history);
    // A row may be the sender of the tap that led here: it goes after this turn.
    for (QWidget* old : std::vector<QWidget*>(items_.begin(), items_.end())) {
        // Hidden at once so the rows leave the layout now; deleteLater frees them once control
        // returns to the event loop.
        old->hide();
        old->deleteLater();
    }
    items_.clear();
    if (empty_ != nullptr) {
        empty_->hide();
        empty_->deleteLater();
        empty_ = nullptr;
    }

    const Localization& texts = context_.localization;
    QLayout* column = rows_->layout();
    // No push of the product: a single empty state replaces the rows, and items_ stays empty.
    if (history_.empty()) {
        empty_ = new AppEmptyState(AppIconRole::changes, texts.tr(LocalizationKeys::auditLogEmpty),
                                   texts.tr(LocalizationKeys::pricingPriceUpdateHistoryDescription));
        column->addWidget(empty_);
        return;
    }
    // The locale and the translator are read once and shared by all rows.
    const std::string locale = texts.locale().toStdString();
    const MessageTranslator translate = texts.messageTranslator();
    for (const PriceHistoryItem& item : history_) {
        // The lambda copies the item, so a row's details show the item it was built from even
        // after history_ is replaced.
        auto* row = new AuditHistoryListItem(priceHistoryRow(item, locale, translate), texts,
                                             [this, item] { spawn(this, showDetails(item), "Price history details"); });
        column->addWidget(row);
        items_.push_back(row);
    }
}

QCoro::Task<> PriceHistorySection::showDetails(PriceHistoryItem item)
{
    // The item is moved into the sheet, and the task ends when AuditEntryDetailsSheet::show
    // completes.
    co_await AuditEntryDetailsSheet::show(this, context_, product_, std::move(item), sink_);
}

}  // namespace ferrolin
