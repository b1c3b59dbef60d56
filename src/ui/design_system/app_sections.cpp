/*
 * Builds the design system's section widgets: a section header, a filter bar over a list, a metric
 * tile, a settings row and a titled settings card. Each constructor puts labels, icons and given
 * widgets into box or flow layouts with fixed spacing, and names them so they can be found by
 * object name. MetricIcon and Divider read the theme's colours at paint time, so they follow the
 * theme on their next repaint. SettingsItem is the one with state: its tap callback and hover flag
 * drive what it paints and how it answers the mouse and keys. AppFilterBar hides its summary
 * caption whenever the text is empty.
 */
#include "ui/design_system/app_sections.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include "models/text_limits.h"
#include "ui/design_system/app_control_area.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_layout.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_text_limit.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/flow_layout.h"

namespace ferrolin {
namespace {

// The search field's width range: its size hint asks for the most, and the flow layout may give it
// down to the least when the row is short.
constexpr int kSearchMinWidth = 220;
constexpr int kSearchMaxWidth = 360;

// Wants its widest size; the wrap gives it less when the row is short.
class SearchField : public QLineEdit {
public:
    SearchField(const QString& text, const QString& cutHint)
        : QLineEdit(text)
    {
        // Caps the text at kMaxSearchLength and passes the hint that shows when a longer text is
        // cut.
        limitTextLength(*this, kMaxSearchLength, cutHint);
    }

    // Only the width is fixed to the widest; the height stays the line edit's own, so the field
    // keeps its native height.
    [[nodiscard]] QSize sizeHint() const override { return {kSearchMaxWidth, QLineEdit::sizeHint().height()}; }
};

// The tile's boxed icon: 28 by 28 on the subtle surface.
class MetricIcon : public QWidget {
public:
    MetricIcon(AppIconRole role, QWidget* parent)
        : QWidget(parent)
        , role_(role)
    {
        // The 14 px icon is painted at 7,7, leaving 7 px on each side: 7 + 14 + 7 = 28.
        setFixedSize(28, 28);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppColorTokens& colors = AppTheme::instance().appColors();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(colors.border, 1));
        painter.setBrush(colors.surfaceSubtle);
        // Moving the edges in by half a pixel puts the 1 px pen on pixel centres, so the
        // antialiased border is not smeared over two pixels.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadiusControl, kRadiusControl);
        AppIcon::paint(painter, QRectF(7, 7, 14, 14), role_, colors.mutedForeground);
    }

private:
    AppIconRole role_;
};

// A 1 px line in the border colour between settings rows.
class Divider : public QWidget {
public:
    Divider()
    {
        setObjectName(QStringLiteral("settingsDivider"));
        // A fixed height keeps the layout from stretching the line.
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), AppTheme::instance().appColors().border);
    }
};

}  // namespace

AppSectionHeader::AppSectionHeader(const QString& title, QWidget* icon, const QString& subtitle, AppStatusBadge* badge,
                                   QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("appSectionHeader"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Top alignment keeps the icon beside the title's first line when the title wraps.
    if (icon != nullptr) {
        row->addWidget(icon, 0, Qt::AlignTop);
        row->addSpacing(8);
    }
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    QLabel* titleLabel = styledLabel(title, AppTextRole{&AppTypography::sectionTitle});
    titleLabel->setObjectName(QStringLiteral("sectionTitle"));
    titleLabel->setWordWrap(true);
    alignToLayoutStart(*titleLabel);
    column->addWidget(titleLabel);
    // The subtitle and its 4 px gap come only with a text, so a bare title leaves no gap under it.
    if (!subtitle.isEmpty()) {
        column->addSpacing(4);
        QLabel* subtitleLabel = styledLabel(subtitle, AppTextRole{&AppTypography::caption});
        subtitleLabel->setObjectName(QStringLiteral("sectionSubtitle"));
        subtitleLabel->setWordWrap(true);
        alignToLayoutStart(*subtitleLabel);
        column->addWidget(subtitleLabel);
    }
    // Stretch 1 gives the text column all spare width, which pushes the badge to the row's end.
    row->addLayout(column, 1);
    if (badge != nullptr) {
        row->addSpacing(16);
        row->addWidget(badge, 0, Qt::AlignTop);
    }
}

AppFilterBar::AppFilterBar(AppFilterBarOptions options, QWidget* parent)
    : QWidget(parent)
    , search_(new SearchField(options.searchText, options.searchCutHint))
{
    setObjectName(QStringLiteral("appFilterBar"));
    auto* column = appColumn(this, 8);
    // Controls wrap onto new rows with 8 px between them; the option sets the width below which
    // each text field gets its own row.
    auto* items = new FlowLayout(nullptr, 8, 8);
    items->setExpandingRowsBelow(options.fullWidthFieldsBelow);
    search_->setObjectName(QStringLiteral("filterSearch"));
    search_->setPlaceholderText(options.searchLabel);
    search_->setAccessibleName(options.searchLabel);
    search_->setMinimumWidth(kSearchMinWidth);
    search_->setMaximumWidth(kSearchMaxWidth);
    search_->addAction(AppIcon::icon(AppIconRole::search), QLineEdit::LeadingPosition);
    // The lambda holds its own copy of the callback, so nothing depends on the options after
    // construction.
    if (options.onSearchChanged) {
        connect(search_, &QLineEdit::textChanged, this,
                [onChanged = options.onSearchChanged](const QString& text) { onChanged(text); });
    }
    items->addWidget(search_);
    for (QWidget* filter : options.filters) {
        items->addWidget(filter);
    }
    // The clear button needs both the callback and a label; otherwise clear_ stays null and
    // clearButton() returns null.
    if (options.onClear && !options.clearLabel.isEmpty()) {
        clear_ = appButton(options.clearLabel, AppButtonVariant::ghost, options.onClear);
        clear_->setObjectName(QStringLiteral("filterClear"));
        clear_->setIcon(AppIcon::icon(AppIconRole::clear));
        clear_->setIconSize(QSize(16, 16));
        items->addWidget(clear_);
    }
    column->addLayout(items);
    summary_ = styledLabel(options.summary, AppTextRole{&AppTypography::caption});
    summary_->setObjectName(QStringLiteral("filterSummary"));
    summary_->setWordWrap(true);
    // A bar without a summary keeps no blank line under its controls.
    summary_->setHidden(options.summary.isEmpty());
    column->addWidget(summary_);
}

// Same rule as the constructor: an empty summary hides the caption rather than leaving a blank
// line.
void AppFilterBar::setSummary(const QString& summary)
{
    summary_->setText(summary);
    summary_->setHidden(summary.isEmpty());
}

AppMetricTile::AppMetricTile(const QString& label, const QString& value, AppIconRole icon, std::function<void()> onTap,
                             QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("appMetricTile"));
    auto* content = new QWidget;
    auto* column = appColumn(content);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* labelView = new AppElidedLabel(label, AppTextRole{.style = &AppTypography::caption, .weight = 500});
    labelView->setObjectName(QStringLiteral("metricLabel"));
    // The title asks for its whole width, so a tile sized by its content (in a wrapping row, say)
    // is wide enough for it; it still shrinks, and elides, where the tile has less room: the
    // icon beside it never does.
    labelView->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    row->addWidget(labelView, 1);
    // The label takes the row's spare width with stretch 1; the icon has a fixed size and keeps
    // it.
    row->addWidget(new MetricIcon(icon, content));
    column->addLayout(row);
    column->addSpacing(12);
    QLabel* valueLabel = styledLabel(value, AppTextRole{&AppTypography::numericLarge});
    valueLabel->setObjectName(QStringLiteral("metricValue"));
    column->addWidget(valueLabel);
    column->addStretch(1);
    // For label "Open" and value "12" this is "Open, 12"; it serves both as the surface's semantic
    // label and as the tile's accessible name.
    const QString announced = label + QStringLiteral(", ") + value;
    // Read before onTap is moved into the options below, since a moved-from function can no longer
    // be tested.
    const bool interactive = static_cast<bool>(onTap);
    surface_ = new AppSurface(content,
                              AppSurfaceOptions{
                                  .variant = interactive ? AppSurfaceVariant::interactive : AppSurfaceVariant::flat,
                                  .padding = QMargins(16, 16, 16, 16),
                                  .onTap = std::move(onTap),
                                  .semanticLabel = announced,
                              });
    setAccessibleName(announced);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(surface_);
}

SettingsItem::SettingsItem(QWidget* title, QWidget* subtitle, QWidget* leading, QWidget* trailing,
                           std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , onTap_(std::move(onTap))
{
    setObjectName(QStringLiteral("settingsItem"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(0);
    if (leading != nullptr) {
        row->addWidget(leading, 0, Qt::AlignVCenter);
        row->addSpacing(12);
    }
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    // Only QLabel titles get the text role; any other widget is used as given.
    if (auto* label = qobject_cast<QLabel*>(title)) {
        applyTextRole(*label, AppTextRole{.style = &AppTypography::bodyStrong, .pixelSize = 14});
    }
    column->addWidget(title);
    if (subtitle != nullptr) {
        if (auto* label = qobject_cast<QLabel*>(subtitle)) {
            applyTextRole(*label, AppTextRole{.style = &AppTypography::caption, .pixelSize = 12});
        }
        column->addSpacing(2);
        column->addWidget(subtitle);
    }
    row->addLayout(column, 1);
    // A trailing control takes the end of the row, so a tappable row with a trailing widget gets
    // no chevron and hasChevron() is false.
    if (trailing != nullptr) {
        row->addSpacing(12);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    } else if (onTap_) {
        row->addSpacing(12);
        chevron_ = new AppIconView(AppIconRole::chevronRight, 16, tokenColor(&AppColorTokens::mutedForeground));
        chevron_->setObjectName(QStringLiteral("settingsChevron"));
        row->addWidget(chevron_, 0, Qt::AlignVCenter);
    }
    // A tappable row takes keyboard focus so keyPressEvent can trigger it, and asks for hover so
    // its background can follow the pointer.
    if (onTap_) {
        declareControl(*this);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
    }
}

SettingsItem::SettingsItem(const QString& title, const QString& subtitle, AppIconRole leading, QWidget* trailing,
                           std::function<void()> onTap, QWidget* parent)
    : SettingsItem(new QLabel(title), subtitle.isEmpty() ? nullptr : new QLabel(subtitle), new AppIconView(leading, 20),
                   trailing, std::move(onTap), parent)
{
    // Only this constructor sets an accessible name, taken from the title text.
    setAccessibleName(title);
}

void SettingsItem::paintEvent(QPaintEvent*)
{
    // Only a tappable row paints its hover background; other rows paint nothing of their own.
    if (hovered_ && onTap_) {
        QPainter painter(this);
        painter.fillRect(rect(), AppTheme::instance().appColors().surfaceSubtle);
    }
}

void SettingsItem::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    hovered_ = true;
    update();
}

void SettingsItem::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    hovered_ = false;
    update();
}

void SettingsItem::mouseReleaseEvent(QMouseEvent* event)
{
    // A release counts only inside the row, so a press dragged off the row and released outside
    // goes to the base handler.
    if (onTap_ && rect().contains(event->position().toPoint())) {
        // Calling a copy keeps the function alive even if the call deletes this row or replaces
        // onTap_.
        const std::function<void()> onTap = onTap_;
        onTap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void SettingsItem::keyPressEvent(QKeyEvent* event)
{
    // Return, keypad Enter and Space trigger the row; every other key goes to the base handler.
    if (onTap_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        const std::function<void()> onTap = onTap_;
        onTap();
        return;
    }
    QWidget::keyPressEvent(event);
}

SettingsSection::SettingsSection(const QString& title, const std::vector<QWidget*>& items, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("settingsSection"));
    auto* column = appColumn(this);
    QLabel* titleLabel
        = styledLabel(title, AppTextRole{.style = &AppTypography::caption, .pixelSize = 13, .weight = 600});
    titleLabel->setObjectName(QStringLiteral("settingsSectionTitle"));
    // The 4 px side margins inset the title from the card's edges, and the 8 px below set it apart
    // from the card.
    titleLabel->setContentsMargins(4, 0, 4, 8);
    column->addWidget(titleLabel);
    auto* list = new QWidget;
    auto* rows = appColumn(list);
    // A divider goes before every row but the first, so three rows get two dividers.
    for (size_t index = 0; index < items.size(); ++index) {
        if (index > 0) {
            auto* divider = new Divider;
            auto* indented = new QHBoxLayout;
            // The 16 px left indent matches the rows' own left content margin, so each line starts
            // where the row's content starts.
            indented->setContentsMargins(16, 0, 0, 0);
            indented->addWidget(divider);
            rows->addLayout(indented);
        }
        rows->addWidget(items[index]);
    }
    // Zero padding lets rows and dividers reach the card's edges; each row brings its own 16 and
    // 12 px margins.
    column->addWidget(new AppSurface(list, AppSurfaceOptions{.padding = QMargins()}));
}

}  // namespace ferrolin
