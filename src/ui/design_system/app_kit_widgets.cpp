#include "ui/design_system/app_kit_widgets.h"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/design_system/app_theme.h"
#include "ui/design_system/app_typography.h"

namespace ferrolin {

namespace {

void applyStyle(QLabel& label, const AppTextStyle& style)
{
    label.setFont(style.font);
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, style.color);
    palette.setColor(QPalette::Text, style.color);
    label.setPalette(palette);
}

const QString kTextRoleKeeperName = QStringLiteral("textRoleKeeper");

// Holds a label to its role under the active theme. Applying the role on each theme change is
// not enough: under the application's style sheet, polishing a widget again (a theme change or
// a new parent, as a responsive rebuild gives the pages it keeps) puts back the palette the
// label had at its previous polish, which predates the theme change. So any palette change that
// leaves the role's colour is answered by applying the role again.
class TextRoleKeeper : public QObject {
public:
    TextRoleKeeper(QLabel& label, AppTextRole role)
        : QObject(&label)
        , label_(label)
        , role_(std::move(role))
    {
        setObjectName(kTextRoleKeeperName);
        apply();
        label.installEventFilter(this);
        connect(&AppTheme::instance(), &AppTheme::themeChanged, this, &TextRoleKeeper::apply);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &label_ && event->type() == QEvent::PaletteChange && !applying_) {
            const AppTextStyle style = role_.resolve(AppTheme::instance().appColors());
            if (label_.palette().color(QPalette::WindowText) != style.color) {
                apply();
            }
        }
        return false;
    }

private:
    void apply()
    {
        applying_ = true;
        applyStyle(label_, role_.resolve(AppTheme::instance().appColors()));
        applying_ = false;
    }

    QLabel& label_;
    AppTextRole role_;
    bool applying_ = false;
};

}  // namespace

AppTokenColor tokenColor(QColor AppColorTokens::*token)
{
    return [token](const AppColorTokens& tokens) { return tokens.*token; };
}

AppTextStyle AppTextRole::resolve(const AppColorTokens& tokens) const
{
    AppTextStyle resolved = style(tokens, color ? AppTypography::Color(color(tokens)) : std::nullopt);
    if (pixelSize > 0) {
        resolved.font.setPixelSize(pixelSize);
    }
    if (weight > 0) {
        resolved.font.setWeight(static_cast<QFont::Weight>(weight));
    }
    return resolved;
}

void applyTextRole(QLabel& label, AppTextRole role)
{
    // The latest role wins; two keepers of one label would undo each other without end.
    delete label.findChild<QObject*>(kTextRoleKeeperName, Qt::FindDirectChildrenOnly);
    new TextRoleKeeper(label, std::move(role));
}

QLabel* styledLabel(const QString& text, AppTextRole role, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    applyTextRole(*label, std::move(role));
    return label;
}

QLabel* styledLabel(const QString& text, const AppTextStyle& style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    applyStyle(*label, style);
    return label;
}

namespace {

// The start edge of the widget's direction, kept there whatever script its text is in.
template <typename TextWidget>
Qt::Alignment startAlignment(const TextWidget& text)
{
    const Qt::Alignment start = text.layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    return start | Qt::AlignAbsolute | (text.alignment() & Qt::AlignVertical_Mask);
}

// Aligns a label or a text field again when its direction changes (the language switched while it
// shows). A field whose alignment someone else set since is left to them.
template <typename TextWidget>
class StartAlignmentKeeper : public QObject {
public:
    explicit StartAlignmentKeeper(TextWidget& text)
        : QObject(&text)
        , text_(text)
    {
        text.installEventFilter(this);
        apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &text_ && event->type() == QEvent::LayoutDirectionChange && text_.alignment() == applied_) {
            apply();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void apply()
    {
        applied_ = startAlignment(text_);
        text_.setAlignment(applied_);
    }

    TextWidget& text_;
    Qt::Alignment applied_;
};

}  // namespace

void alignToLayoutStart(QLabel& label)
{
    new StartAlignmentKeeper<QLabel>(label);
}

void alignToLayoutStart(QLineEdit& field)
{
    // Once: the style polishes a field again whenever its own style sheet changes.
    static const char* const kKept = "startAligned";
    if (!field.property(kKept).toBool()) {
        field.setProperty(kKept, true);
        new StartAlignmentKeeper<QLineEdit>(field);
    }
}

void announceLiveRegion(QWidget* widget)
{
    QAccessibleEvent announce(widget, QAccessible::Alert);
    QAccessible::updateAccessibility(&announce);
}

QVBoxLayout* appColumn(QWidget* owner, int spacing)
{
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

QHBoxLayout* appRow(QWidget* owner, int spacing)
{
    auto* row = new QHBoxLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

void setUpInPageList(QListView& list)
{
    list.setUniformItemSizes(true);
    list.setMouseTracking(true);
    list.setFrameShape(QFrame::NoFrame);
    list.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list.setSelectionMode(QAbstractItemView::NoSelection);
    // The page scrolls, not the list: a press near its edge must not slide its rows.
    list.setAutoScroll(false);
    list.viewport()->setAutoFillBackground(false);
    list.setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
}

QPushButton* appButton(const QString& text, AppButtonVariant variant, std::function<void()> onPressed, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    static constexpr const char* names[] = {"primary", "outline", "ghost", "destructive"};
    button->setProperty("variant", QString::fromLatin1(names[static_cast<int>(variant)]));
    button->setCursor(Qt::PointingHandCursor);
    button->setEnabled(static_cast<bool>(onPressed));
    if (onPressed) {
        QObject::connect(button, &QPushButton::clicked, button, [onPressed = std::move(onPressed)] { onPressed(); });
    }
    return button;
}

AppIconView::AppIconView(AppIconRole role, int size, AppTokenColor color, QWidget* parent)
    : QWidget(parent)
    , role_(role)
    , color_(std::move(color))
{
    setFixedSize(size, size);
    connect(&AppTheme::instance(), &AppTheme::themeChanged, this, qOverload<>(&QWidget::update));
}

void AppIconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppColorTokens& tokens = AppTheme::instance().appColors();
    AppIcon::paint(painter, QRectF(rect()), role_, color_ ? color_(tokens) : tokens.foreground, layoutDirection());
}

AppElidedLabel::AppElidedLabel(const QString& text, AppTextRole role, QWidget* parent)
    : QWidget(parent)
    , text_(text)
    , role_(std::move(role))
{
    connect(&AppTheme::instance(), &AppTheme::themeChanged, this, [this] {
        updateGeometry();
        update();
    });
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

AppTextStyle AppElidedLabel::style() const
{
    return role_.resolve(AppTheme::instance().appColors());
}

QString AppElidedLabel::shownText() const
{
    return QFontMetrics(style().font).elidedText(text_, Qt::ElideRight, width());
}

QSize AppElidedLabel::sizeHint() const
{
    const QFontMetrics metrics(style().font);
    return {metrics.horizontalAdvance(text_) + 1, metrics.height()};
}

QSize AppElidedLabel::minimumSizeHint() const
{
    return {0, QFontMetrics(style().font).height()};
}

void AppElidedLabel::paintEvent(QPaintEvent*)
{
    const AppTextStyle resolved = style();
    QPainter painter(this);
    painter.setFont(resolved.font);
    painter.setPen(resolved.color);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

}  // namespace ferrolin
