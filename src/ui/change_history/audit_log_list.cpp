#include "ui/change_history/audit_log_list.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <functional>

#include "ui/change_history/audit_log_widgets.h"
#include "ui/design_system/app_box_painter.h"
#include "ui/design_system/app_control_area.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_layout.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/async_list_model.h"
#include "ui/widgets/view_helpers.h"
#include "utils/localization.h"

namespace ferrolin {

namespace {

// The gaps of the card's row (badge, texts, count) and of its columns.
constexpr int kRowGap = 12;
constexpr int kTextGap = 2;
constexpr int kPreviewGap = 6;
constexpr int kEndGap = 4;
constexpr int kChevron = 18;

struct CardStyles {
    AppTextStyle summary;
    AppTextStyle meta;
    AppTextStyle preview;
    AppTextStyle count;
};

CardStyles cardStyles(const AppColorTokens& tokens, const QColor& toneColor)
{
    return {.summary = AppTextRole{.style = &AppTypography::bodyStrong}.resolve(tokens),
            .meta = AppTextRole{.style = &AppTypography::caption}.resolve(tokens),
            .preview = AppTextRole{.style = &AppTypography::numeric}.resolve(tokens),
            .count = AppTextRole{
                .style = &AppTypography::numericLarge, .color = [toneColor](const AppColorTokens&) {
                    return toneColor;
                }}.resolve(tokens)};
}

int lineHeight(const AppTextStyle& style)
{
    return QFontMetrics(style.font).height();
}

// The height a label gives one line: its text layout rounds the line up, not to the nearest.
int labelHeight(const AppTextStyle& style)
{
    return static_cast<int>(std::ceil(QFontMetricsF(style.font).height()));
}

// The badge of an outcome, painted by the kit's own badge so that it looks as everywhere else:
// on the card's colour, so that its text is smoothed against the card as the badge's own is.
void paintBadge(QPainter& painter, const QPoint& at, const QString& label, AppStatusTone tone, const QColor& background,
                const std::function<QRect(const QRect&)>& visual)
{
    // A write still running is news, not a warning: it takes the tone's information icon.
    const AppIconRole icon = tone == AppStatusTone::success ? AppIconRole::success
        : tone == AppStatusTone::info                       ? toneIcon(tone)
                                                            : AppIconRole::warning;
    AppStatusBadge badge(label, icon, tone);
    badge.resize(badge.sizeHint());
    const qreal ratio = painter.device()->devicePixelRatioF();
    QPixmap pill(badge.size() * ratio);
    pill.setDevicePixelRatio(ratio);
    pill.fill(background);
    badge.render(&pill, QPoint(), QRegion(), QWidget::RenderFlags());
    painter.drawPixmap(visual(QRect(at, badge.size())).topLeft(), pill);
}

}  // namespace

std::unique_ptr<AsyncListModel<AuditEntryViewModel>> makeAuditEntryModel(const Localization& localization)
{
    const Localization* texts = &localization;
    std::vector<ListColumn<AuditEntryViewModel>> columns{
        {.titleKey = std::nullopt, .text = [](const AuditEntryViewModel& model) { return qt(model.summary); }},
        {.titleKey = std::nullopt, .text = [](const AuditEntryViewModel& model) { return auditMetaLine(model); }},
        {.titleKey = std::nullopt,
         .text =
             [texts](const AuditEntryViewModel& model) {
                 return qt(auditChangesPreview(model, texts->messageTranslator()));
             }},
        {.titleKey = std::nullopt,
         .text = [](const AuditEntryViewModel& model) { return QString::number(model.entry.changes.size()); },
         .sortValue =
             [](const AuditEntryViewModel& model) {
                 return QVariant::fromValue(static_cast<qulonglong>(model.entry.changes.size()));
             },
         .alignment = Qt::AlignRight | Qt::AlignVCenter}};
    return std::make_unique<AsyncListModel<AuditEntryViewModel>>(std::move(columns), &localization);
}

AuditLogCardDelegate::AuditLogCardDelegate(const AsyncListModel<AuditEntryViewModel>& model,
                                           const Localization& localization, QObject* parent)
    : QStyledItemDelegate(parent)
    , model_(model)
    , localization_(localization)
{ }

int AuditLogCardDelegate::gap() const
{
    return auditCardSpacing(density_).gap;
}

int AuditLogCardDelegate::cardHeight() const
{
    const CardStyles styles = cardStyles(AppTheme::instance().appColors(), QColor());
    // The layout the cards had put no spacing after the spacer before the preview.
    const int texts = lineHeight(styles.summary) + lineHeight(styles.meta) + lineHeight(styles.preview) + 2 * kTextGap
        + kPreviewGap;
    const int end = labelHeight(styles.count) + kEndGap + kChevron;
    const AppStatusBadge badge(localization_.tr(LocalizationKeys::featureUxAuditApplied), AppIconRole::success,
                               AppStatusTone::success);
    const int content = std::max({texts, end, badge.sizeHint().height()});
    return content + 2 * auditCardSpacing(density_).padding;
}

QSize AuditLogCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return {0, cardHeight() + gap()};
}

void AuditLogCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= model_.rowCount()) {
        return;
    }
    const AuditEntryViewModel& model = model_.item(index.row());
    const AppColorTokens& tokens = AppTheme::instance().appColors();
    const WriteOutcomeKind kind = writeOutcome(model.entry).kind;
    const AuditOutcomeStyle outcome = auditOutcomeStyle(writeOutcome(model.entry));
    const QColor toneColor = toneColors(outcome.tone, tokens).color;
    const CardStyles styles = cardStyles(tokens, toneColor);
    const int padding = auditCardSpacing(density_).padding;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect card(option.rect.left(), option.rect.top(), option.rect.width(), cardHeight());
    const bool hovered = (option.state & QStyle::State_MouseOver) != 0;
    const bool focused = (option.state & QStyle::State_HasFocus) != 0;
    const int border = focused ? 2 : 1;
    const QColor background = hovered ? tokens.surfaceSubtle : tokens.surface;
    paintAppBox(*painter, card, kRadiusSurface, background, focused ? tokens.ring : tokens.border, border);

    // The parts are laid out left to right and mirrored as a whole in a right-to-left layout;
    // texts keep relative alignments, which the painter mirrors too.
    const auto visual = [&](const QRect& logical) { return QStyle::visualRect(option.direction, card, logical); };
    const QRect content = card.adjusted(padding, padding, -padding, -padding);
    paintBadge(*painter, content.topLeft(), localization_.trText(outcome.label), outcome.tone, background, visual);

    // The count and chevron, right-aligned and centred on the card's height.
    const QString count = QString::number(model.entry.changes.size());
    const QFontMetrics countMetrics(styles.count.font);
    const int endWidth = std::max(countMetrics.horizontalAdvance(count), kChevron);
    const int endHeight = labelHeight(styles.count) + kEndGap + kChevron;
    const QRect end(content.right() + 1 - endWidth, content.top() + (content.height() - endHeight) / 2, endWidth,
                    endHeight);
    painter->setFont(styles.count.font);
    painter->setPen(styles.count.color);
    painter->drawText(visual(QRect(end.left(), end.top(), end.width(), labelHeight(styles.count))),
                      Qt::AlignRight | Qt::AlignVCenter, count);
    AppIcon::paint(*painter,
                   QRectF(visual(QRect(end.right() + 1 - kChevron, end.bottom() + 1 - kChevron, kChevron, kChevron))),
                   AppIconRole::chevronRight, tokens.foreground, option.direction);

    // The texts between the badge column and the count, each on one line that elides.
    const int textLeft = content.left() + auditBadgeColumnWidth(localization_) + kRowGap;
    const int textWidth = std::max(0, end.left() - kRowGap - textLeft);
    int top = content.top();
    const auto line = [&](const QString& text, const AppTextStyle& style) {
        const int height = lineHeight(style);
        painter->setFont(style.font);
        painter->setPen(style.color);
        painter->drawText(visual(QRect(textLeft, top, textWidth, height)), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(style.font).elidedText(text, Qt::ElideRight, textWidth));
        top += height + kTextGap;
    };
    line(qt(model.summary), styles.summary);
    line(auditMetaLine(model), styles.meta);
    top += kPreviewGap;
    if (kind == WriteOutcomeKind::unknown) {
        // What the rows would preview is what was sent, not what the store holds: the card says
        // what to do instead, in the badge's colour.
        AppTextStyle advice = styles.meta;
        advice.color = toneColor;
        line(localization_.tr(LocalizationKeys::featureUxAuditOutcomeUnknownHint), advice);
    } else {
        line(auditPreviewLine(model, localization_.messageTranslator(), QFontMetrics(styles.preview.font), textWidth),
             styles.preview);
    }
    painter->restore();
}

AuditLogList::AuditLogList(const Localization& localization, QWidget* parent)
    : QListView(parent)
    , model_(makeAuditEntryModel(localization))
    , delegate_(new AuditLogCardDelegate(*model_, localization, this))
{
    setObjectName(QStringLiteral("audit-cards"));
    setModel(model_.get());
    setItemDelegate(delegate_);
    setUpInPageList(*this);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(localization.tr(LocalizationKeys::featureUxAuditChangeHistory));
    // Every card opens its entry, its count and arrow included: the window's tray keeps clear of
    // the cards in sight. The gap below a card opens nothing and stays free for the tray.
    declareClickableCells(*this, [this](const QModelIndex&, const QRect& row) {
        return QRect(row.left(), row.top(), row.width(), delegate_->cardHeight());
    });
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
        // The gap below a card is not part of it.
        if (released_.y() - visualRect(index).top() < delegate_->cardHeight()) {
            emit entryOpened(index.row());
        }
    });
    present({}, TableDensity::standard);
}

AuditLogList::~AuditLogList() = default;

void AuditLogList::present(const std::vector<AuditEntryViewModel>& shown, TableDensity density)
{
    delegate_->setDensity(density);
    model_->setState(AsyncValue<std::vector<AuditEntryViewModel>>::data(shown));
    // The page scrolls, not the list: it is as tall as its rows, the gap below the last
    // included, so that no row reaches past it and making the last current scrolls nothing.
    const int rows = model_->rowCount();
    setFixedHeight(rows * (delegate_->cardHeight() + delegate_->gap()));
    // Uniform rows are measured once; a new density measures them again.
    doItemsLayout();
}

const AuditEntryViewModel& AuditLogList::entry(int row) const
{
    return model_->item(row);
}

void AuditLogList::mouseReleaseEvent(QMouseEvent* event)
{
    released_ = event->position().toPoint();
    QListView::mouseReleaseEvent(event);
}

void AuditLogList::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const QModelIndex current = currentIndex();
    if (current.isValid() && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        event->accept();
        emit entryOpened(current.row());
        return;
    }
    QListView::keyPressEvent(event);
}

}  // namespace ferrolin
