/*
 * Builds the home workspace: a stack of tab pages built once, a Navigator page stack whose root is
 * that tab stack, and a navigation frame that AppResponsiveBuilder rebuilds as a bottom bar, an
 * icon rail or a labelled sidebar depending on the width. HomeShellController keeps the selection
 * apart from the widgets. It takes the tab from HomeNavigationState and the open page's route from
 * the Navigator, and on each change it emits selectionChanged, which the tab stack, sidebar and
 * bottom bar follow. Navigation items reach the shell through HomeShellActions, which go through
 * the controller. Choosing a tab while a page is open emits shellPageLeft, and the shell then pops
 * its page stack back to the tabs.
 */
#include "ui/home_shell/home_shell.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QSvgRenderer>
#include <QVBoxLayout>
#include <algorithm>

#include "services/support/task_helpers.h"
#include "state/app_preferences_controller.h"
#include "state/app_scope.h"
#include "ui/design_system/app_bottom_tray.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_icon_button.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_page.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/app_typography.h"
#include "ui/design_system/background_operations_overlay.h"
#include "ui/design_system/navigator.h"
#include "ui/widgets/app_responsive_builder.h"
#include "utils/localization.h"

namespace ferrolin {

namespace {

// Item height is also the rail item's width (see sizeHint), so rail entries are 42 px squares.
constexpr int kItemHeight = 42;
constexpr int kItemIconSize = 18;
constexpr int kBarIconSize = 20;

struct TabEntry {
    HomeTab tab;
    LocalizationKeys label;
    AppIconRole icon;
};
// Position i must describe kHomeTabs[i]. The bar and sidebar pass their loop index to select(),
// which maps it through kHomeTabs, and homeTabPlaceholder looks entries up by indexOf(tab).
constexpr std::array<TabEntry, 5> kTabEntries{{
    {HomeTab::home, LocalizationKeys::featureUxNavigationHome, AppIconRole::home},
    {HomeTab::apps, LocalizationKeys::apps, AppIconRole::apps},
    {HomeTab::workflows, LocalizationKeys::featureUxNavigationWorkflows, AppIconRole::workflows},
    {HomeTab::changes, LocalizationKeys::featureUxNavigationChanges, AppIconRole::changes},
    {HomeTab::settings, LocalizationKeys::settings, AppIconRole::settings},
}};

// Read at every paint, so a theme switch needs only a repaint, never a rebuild, for colours.
const AppColorTokens& tokens()
{
    return AppTheme::instance().appColors();
}

// Callers pass weights such as 500 and 600; the theme's body family and size are kept.
QFont bodyFont(int weight)
{
    QFont font = AppTheme::instance().appBody().font;
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

// One tab of the compact bar: icon over label, the tooltip equal to the label.
class BottomBarItem : public QAbstractButton {
public:
    // A click toggles the checked state before onTap runs. select() emits selectionChanged for any
    // valid index, and the bar's showSelection then resets every item from the controller, so
    // clicking the checked tab does not leave it unchecked.
    BottomBarItem(const QString& label, AppIconRole icon, std::function<void()> onTap, QWidget* parent)
        : QAbstractButton(parent)
        , icon_(icon)
    {
        setText(label);
        setToolTip(label);
        setAccessibleName(label);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        // 56 px holds the icon at y 8 to 28 and the label box at y 32 to 50.
        setFixedHeight(56);
        connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppColorTokens& colors = tokens();
        const QColor colour = isChecked() ? colors.primary : colors.mutedForeground;
        // Centred horizontally: at a width of 80, the icon's left edge is (80 - 20) / 2 = 30.
        const QRectF iconRect((width() - kBarIconSize) / 2.0, 8, kBarIconSize, kBarIconSize);
        AppIcon::paint(painter, iconRect, icon_, colour);
        // bodyFont sets only the weight; the pixel size is then forced to 11 on a copy.
        painter.setFont(bodyFont(isChecked() ? 600 : 500));
        QFont font = painter.font();
        font.setPixelSize(11);
        painter.setFont(font);
        painter.setPen(isChecked() ? colors.foreground : colors.mutedForeground);
        // Two px of inset on each side; a label wider than the box is cut with an ellipsis.
        const QRect textRect(2, 32, width() - 4, 18);
        painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
    }

private:
    AppIconRole icon_;
};

// A 1 px line in the border colour of the active theme.
class BorderLine : public QWidget {
public:
    // Only one dimension is fixed, so the layout stretches the line along the other.
    BorderLine(Qt::Orientation orientation, QWidget* parent)
        : QWidget(parent)
    {
        if (orientation == Qt::Horizontal) {
            setFixedHeight(1);
        } else {
            setFixedWidth(1);
        }
        // The colour is read at paint time, so a repaint on themeChanged is enough.
        connect(&AppTheme::instance(), &AppTheme::themeChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), tokens().border); }
};

// The sidebar's upper-case caption: 10 px, weight 600, spaced 0.8, in the subtle foreground.
class SidebarCaption : public QLabel {
public:
    SidebarCaption(const QString& text, QWidget* parent)
        : QLabel(text.toUpper(), parent)
    {
        QFont font = AppTheme::instance().appCaption().font;
        font.setPixelSize(10);
        font.setWeight(QFont::DemiBold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
        setFont(font);
        // An indent of 12 matches the items' 12 px inset, so the caption starts in line with their
        // icons. paintEvent applies it by hand because it replaces QLabel's own painting.
        setIndent(12);
        connect(&AppTheme::instance(), &AppTheme::themeChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(tokens().mutedForeground);
        painter.drawText(rect().adjusted(indent(), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

}  // namespace

// Compact maps to the bar, medium and expanded to the rail. Wide breaks out to the final return,
// as does any value not listed, so every path returns a form.
ShellNavigationForm shellNavigationFormFor(int width)
{
    switch (windowClassFor(width)) {
    case AppWindowClass::compact:
        return ShellNavigationForm::bottomBar;
    case AppWindowClass::medium:
    case AppWindowClass::expanded:
        return ShellNavigationForm::rail;
    case AppWindowClass::wide:
        break;
    }
    return ShellNavigationForm::sidebar;
}

// ---- Controller ----------------------------------------------------------------------------------

HomeShellController::HomeShellController(HomeNavigationState& navigation, QObject* parent)
    : QObject(parent)
    , navigation_(navigation)
{
    // A tab set anywhere else through the shared state also closes the open page and refreshes
    // every view.
    connect(&navigation_.homeTab, &Observable::changed, this, [this] {
        leaveShellPage();
        emit selectionChanged(currentIndex());
    });
}

// Emits only when the form actually changes. form_ starts as bottomBar, so the first width of a
// wider window emits once.
void HomeShellController::setWidth(int width)
{
    const ShellNavigationForm form = shellNavigationFormFor(width);
    if (form != form_) {
        form_ = form;
        emit formChanged(form_);
    }
}

void HomeShellController::select(int index)
{
    if (index >= 0 && index < static_cast<int>(kHomeTabs.size())) {
        // The tab shown below the page is chosen too: leaving the page is the choice.
        leaveShellPage();
        // The page is left before the tab is stored. The shell's pages are popped first, and
        // selectionChanged then reports the new tab with no page route set.
        navigation_.homeTab.set(kHomeTabs[static_cast<std::size_t>(index)]);
        emit selectionChanged(currentIndex());
    }
}

// Called from the Navigator's routesChanged with an empty route once only the tab stack remains.
// Clearing the route makes the tab items selectable again.
void HomeShellController::setShellPage(const QString& route)
{
    if (route != shellPage_) {
        shellPage_ = route;
        emit selectionChanged(currentIndex());
    }
}

void HomeShellController::leaveShellPage()
{
    // With a page open, the route is cleared before shellPageLeft fires. When the shell pops its
    // pages, routesChanged hands back an empty route that now equals shellPage_, so no second
    // selectionChanged is emitted.
    if (!shellPage_.isEmpty()) {
        shellPage_.clear();
        emit shellPageLeft();
    }
}

// ---- Sidebar parts --------------------------------------------------------------------------------

WorkspaceNavigationItem::WorkspaceNavigationItem(const QString& label, AppIconRole icon, bool wide,
                                                 std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent)
    , label_(label)
    , icon_(icon)
    , wide_(wide)
{
    setText(label);
    setAccessibleName(label);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // WA_Hover repaints the item when the mouse enters or leaves, which paintEvent needs for its
    // underMouse() background.
    setAttribute(Qt::WA_Hover);
    setFixedHeight(kItemHeight);
    if (!wide_) {
        setToolTip(label);
    }
    // Clicking toggles the check. Restoring it from selected_ keeps the look controller-owned
    // until setSelected arrives through selectionChanged.
    connect(this, &QAbstractButton::clicked, this, [this, onTap = std::move(onTap)] {
        setChecked(selected_);  // the controller decides what is selected
        onTap();
    });
}

// selected_ drives the painting; the check state is kept in step for accessibility.
void WorkspaceNavigationItem::setSelected(bool selected)
{
    selected_ = selected;
    setChecked(selected);
    update();
}

// The ring marks where the keyboard is; a click that gives the item the focus draws none, as on
// every other control of the kit.
void WorkspaceNavigationItem::focusInEvent(QFocusEvent* event)
{
    // Only Tab, Backtab and shortcut focus count as keyboard focus; mouse or window-activation
    // focus leaves the ring off.
    const Qt::FocusReason reason = event->reason();
    keyboardFocus_
        = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
    update();
}

void WorkspaceNavigationItem::focusOutEvent(QFocusEvent* event)
{
    // Clearing here, not only relying on hasFocus(), means a later mouse focus does not bring back
    // an old keyboard flag.
    keyboardFocus_ = false;
    QAbstractButton::focusOutEvent(event);
    update();
}

QSize WorkspaceNavigationItem::sizeHint() const
{
    // Labelled items ask for 200 px; rail items ask for a 42 px square.
    return {wide_ ? 200 : kItemHeight, kItemHeight};
}

int WorkspaceNavigationItem::wholeLabelWidth() const
{
    // Measured at weight 600 because the selected label, drawn bolder, is the widest. With an
    // inset of 12 and a 150 px label: 12 + 18 + 12 + 150 + 1 + 12 = 205.
    return horizontalInset_ + kItemIconSize + 12 + QFontMetrics(bodyFont(600)).horizontalAdvance(label_) + 1
        + horizontalInset_;
}

void WorkspaceNavigationItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppColorTokens& colors = tokens();
    // Selected and hovered items share the surface fill; only the selected one gets the border.
    if (selected_ || underMouse()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.surface);
        // The half-pixel inset puts the 1 px stroke on whole pixels; the fill uses the same shape
        // so the two line up.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        if (selected_) {
            painter.setPen(QPen(colors.border, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        }
    }
    // The 2 px ring is inset by 1 so its stroke lies wholly inside the widget.
    if (showsFocusRing()) {
        painter.setPen(QPen(colors.ring, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
    const QColor iconColour = selected_ ? colors.primary : colors.mutedForeground;
    const qreal top = (height() - kItemIconSize) / 2.0;
    // The rail draws only the centred icon; its label shows through the tooltip set in the
    // constructor.
    if (!wide_) {
        AppIcon::paint(painter, QRectF((width() - kItemIconSize) / 2.0, top, kItemIconSize, kItemIconSize), icon_,
                       iconColour);
        return;
    }
    AppIcon::paint(painter, QRectF(horizontalInset_, top, kItemIconSize, kItemIconSize), icon_, iconColour);
    painter.setFont(bodyFont(selected_ ? 600 : 500));
    painter.setPen(selected_ ? colors.foreground : colors.mutedForeground);
    // The text starts after the inset, the 18 px icon and a 12 px gap: 42 for items, 38 for the
    // footer.
    const int textLeft = horizontalInset_ + kItemIconSize + 12;
    const QRect textRect(textLeft, 0, width() - textLeft - horizontalInset_, height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(painter.font()).elidedText(label_, Qt::ElideRight, textRect.width()));
}

WorkspaceFooter::WorkspaceFooter(const QString& label, bool wide, std::function<void()> onTap, QWidget* parent)
    : WorkspaceNavigationItem(label, AppIconRole::settings, wide, std::move(onTap), parent)
{
    // Set after the base constructor runs. paintEvent and wholeLabelWidth read the inset at call
    // time, so the footer draws and measures with 8.
    horizontalInset_ = 8;
    setObjectName(QStringLiteral("workspace-settings-footer"));
}

WorkspaceBrandMark::WorkspaceBrandMark(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("workspace-brand-mark"));
    setFixedSize(38, 38);
    connect(&AppTheme::instance(), &AppTheme::themeChanged, this, qOverload<>(&QWidget::update));
}

void WorkspaceBrandMark::paintEvent(QPaintEvent*)
{
    // Function-local static: the SVG is loaded at the first paint and shared by every mark.
    static QSvgRenderer renderer(QStringLiteral(":/assets/images/app-icon.svg"));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor primary = tokens().primary;
    // A soft glow below the frame: the primary colour at 24 %, 4 px down, 12 px blur.
    for (int step = 6; step >= 1; --step) {
        QColor glow = primary;
        // Each layer adds 0.04 alpha; where all six overlap the glow reaches about 1 - 0.96^6,
        // roughly 0.22.
        glow.setAlphaF(0.24F / 6.0F);
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawRoundedRect(
            QRectF(rect()).adjusted(-step / 2.0 + 2, -step / 2.0 + 4, step / 2.0 - 2, std::min(step / 2.0, 2.0)), 11,
            11);
    }
    // The icon is drawn 1 px in and clipped to a 9.5 radius, so its corners follow the frame.
    const QRectF inner = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath clip;
    clip.addRoundedRect(inner, 9.5, 9.5);
    // save/restore keeps the clip from cutting the border stroke drawn afterwards.
    painter.save();
    painter.setClipPath(clip);
    renderer.render(&painter, inner);
    painter.restore();
    // The border is the primary colour at 32 % alpha, with the same 11 px radius as the glow.
    QColor border = primary;
    border.setAlphaF(0.32F);
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 11, 11);
}

WorkspaceBrand::WorkspaceBrand(const Localization& localization, bool wide, std::function<void()> toggleTheme,
                               QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(40);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* mark = new WorkspaceBrandMark(this);
    // The rail gets only the centred mark: no title and no toggle, whatever toggleTheme holds.
    if (!wide) {
        row->addStretch();
        row->addWidget(mark);
        row->addStretch();
        return;
    }
    row->addWidget(mark);
    row->addSpacing(12);
    auto* title = new AppElidedLabel(localization.tr(LocalizationKeys::appDarvessa),
                                     AppTextRole{.style = &AppTypography::bodyStrong}, this);
    title->setObjectName(QStringLiteral("workspace-title"));
    row->addWidget(title, 1);
    // With no toggle action, the row ends with the title.
    if (toggleTheme) {
        row->addSpacing(4);
        // The icon and label name the theme the toggle switches to. Because they are fixed at
        // construction, the shell builds a new brand row on every themeChanged.
        const bool dark = AppTheme::instance().brightness() == AppBrightness::dark;
        const QString label = localization.tr(dark ? LocalizationKeys::featureUxPreferencesLight
                                                   : LocalizationKeys::featureUxPreferencesDark);
        auto* toggle = new AppIconButton(dark ? AppIconRole::themeLight : AppIconRole::themeDark, label,
                                         std::move(toggleTheme), this);
        toggle->setObjectName(QStringLiteral("workspace-theme-toggle"));
        toggle->setFixedSize(32, 32);
        toggle->setIconSize(QSize(17, 17));
        row->addWidget(toggle);
    }
}

WorkspaceSidebar::WorkspaceSidebar(const Localization& localization, HomeShellController& controller,
                                   const HomeShellActions& actions, bool wide, QWidget* parent)
    : QWidget(parent)
    , controller_(controller)
    , wide_(wide)
{
    setObjectName(QStringLiteral("workspace-sidebar"));
    // The first width; a labelled sidebar may widen at the end of the constructor.
    setFixedWidth(wide ? kSidebarWidth : kRailWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);
    // The rail is given no toggle action.
    column->addWidget(new WorkspaceBrand(localization, wide, wide ? actions.toggleTheme : nullptr, this));
    column->addSpacing(24);
    if (wide) {
        auto* caption = new SidebarCaption(localization.tr(LocalizationKeys::featureUxDashboardTitle), this);
        caption->setObjectName(QStringLiteral("workspace-caption"));
        column->addWidget(caption);
        column->addSpacing(8);
    }
    // Only the first four entries are listed here. Settings, the fifth, is reached through the
    // footer. The loop index equals the tab index that isTabItemSelected tests.
    for (int index = 0; index < 4; ++index) {
        const TabEntry& entry = kTabEntries[static_cast<std::size_t>(index)];
        auto* item = new WorkspaceNavigationItem(
            localization.tr(entry.label), entry.icon, wide, [select = actions.select, index] { select(index); }, this);
        item->setObjectName(QStringLiteral("workspace-tab-%1").arg(index));
        tabItems_.append(item);
        if (index > 0) {
            column->addSpacing(4);
        }
        column->addWidget(item);
    }
    column->addSpacing(4);
    // The preview entry is always present. Its route pairing in pageItems_ lets showSelection
    // select it while that page is open.
    auto* preview = new WorkspaceNavigationItem(localization.tr(LocalizationKeys::featureUxNavigationPreview),
                                                AppIconRole::preview, wide, actions.openPricePreview, this);
    preview->setObjectName(QStringLiteral("workspace-price-preview"));
    column->addWidget(preview);
    pageItems_.append({kPricePreviewRoute, preview});
    // The strategies entry exists only when its action is set, so pageItems_ holds one or two
    // routes.
    if (actions.openPriceStrategies) {
        column->addSpacing(4);
        auto* strategies
            = new WorkspaceNavigationItem(localization.tr(LocalizationKeys::priceStrategies), AppIconRole::strategies,
                                          wide, actions.openPriceStrategies, this);
        strategies->setObjectName(QStringLiteral("workspace-price-strategies"));
        column->addWidget(strategies);
        pageItems_.append({kPriceStrategiesRoute, strategies});
    }
    column->addStretch(1);
    column->addWidget(new BorderLine(Qt::Horizontal, this));
    column->addSpacing(12);
    // The footer selects settings by its tab index, so it shares selection with the bar's fifth
    // tab.
    footer_ = new WorkspaceFooter(
        localization.tr(LocalizationKeys::settings), wide,
        [select = actions.select] { select(indexOf(HomeTab::settings)); }, this);
    column->addWidget(footer_);
    // Applied once before connecting, so a sidebar rebuilt later starts with the current
    // selection.
    showSelection();
    connect(&controller_, &HomeShellController::selectionChanged, this, &WorkspaceSidebar::showSelection);
    if (wide) {
        // A language whose labels are longer gets a wider sidebar, as far as a cap: its labels
        // read whole rather than cut ("Pré-visualização de pre…").
        const QMargins margins = column->contentsMargins();
        int width = kSidebarWidth;
        // findChildren also finds the footer, a subclass. With the longest whole label at 260 px
        // and 12 px side margins, the width becomes 284; a result of 334 is capped at 320, and
        // longer labels are then elided.
        for (const WorkspaceNavigationItem* item : findChildren<WorkspaceNavigationItem*>()) {
            width = std::max(width, item->wholeLabelWidth() + margins.left() + margins.right());
        }
        setFixedWidth(std::min(width, kSidebarMaxWidth));
    }
}

void WorkspaceSidebar::showSelection()
{
    // Tabs, open-page entries and the footer are refreshed together. With a page open, only its
    // entry is selected.
    for (int index = 0; index < tabItems_.size(); ++index) {
        tabItems_[index]->setSelected(controller_.isTabItemSelected(index));
    }
    for (const auto& [route, item] : pageItems_) {
        item->setSelected(controller_.shellPage() == route);
    }
    footer_->setSelected(controller_.isFooterSelected());
}

void WorkspaceSidebar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), tokens().surfaceSubtle);
}

WorkspaceBottomBar::WorkspaceBottomBar(const Localization& localization, HomeShellController& controller,
                                       const HomeShellActions& actions, QWidget* parent)
    : QWidget(parent)
    , controller_(controller)
{
    setObjectName(QStringLiteral("workspace-bottom-bar"));
    auto* row = new QHBoxLayout(this);
    // The 5 px top margin leaves room for the 1 px border line painted at the top.
    row->setContentsMargins(4, 5, 4, 4);
    row->setSpacing(0);
    // All five entries, each with stretch 1, so the bar's width is shared evenly.
    for (int index = 0; index < static_cast<int>(kTabEntries.size()); ++index) {
        const TabEntry& entry = kTabEntries[static_cast<std::size_t>(index)];
        auto* item = new BottomBarItem(
            localization.tr(entry.label), entry.icon, [select = actions.select, index] { select(index); }, this);
        item->setObjectName(QStringLiteral("workspace-bar-tab-%1").arg(index));
        items_.append(item);
        row->addWidget(item, 1);
    }
    // Set before connecting so a freshly built bar shows the current tab.
    showSelection();
    connect(&controller_, &HomeShellController::selectionChanged, this, &WorkspaceBottomBar::showSelection);
}

void WorkspaceBottomBar::showSelection()
{
    for (int index = 0; index < items_.size(); ++index) {
        // Only the checked state is set; BottomBarItem paints from isChecked().
        items_[index]->setChecked(controller_.isTabItemSelected(index));
    }
}

void WorkspaceBottomBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), tokens().surface);
    // The surface is filled first, then the top border is drawn over its first row.
    painter.fillRect(QRect(0, 0, width(), 1), tokens().border);
}

// ---- Pages ------------------------------------------------------------------------------------------

QWidget* placeholderPage(const Localization& localization, const QString& title, AppIconRole icon, QWidget* parent)
{
    // The title appears both in the header and in the empty state.
    auto* body = new AppEmptyState(icon, title, localization.tr(LocalizationKeys::workspaceScreenPending));
    auto* page
        = new AppPageScaffold({.body = body, .header = new AppPageHeader({.title = title}, localization)}, parent);
    return page;
}

QWidget* homeTabPlaceholder(const Localization& localization, HomeTab tab)
{
    // Looked up by tab index, which relies on kTabEntries following kHomeTabs.
    const TabEntry& entry = kTabEntries[static_cast<std::size_t>(indexOf(tab))];
    // Workflows gets its own frame, with a description, even before its body exists.
    if (tab == HomeTab::workflows) {
        return new WorkflowScreen(localization);
    }
    return placeholderPage(localization, localization.tr(entry.label), entry.icon);
}

WorkflowScreen::WorkflowScreen(const Localization& localization, QWidget* body, QWidget* parent)
    : QWidget(parent)
    , localization_(localization)
{
    const QString title = localization.tr(LocalizationKeys::featureUxNavigationWorkflows);
    // With no body given, an empty state titled like the tab stands in its place.
    if (body == nullptr) {
        body = new AppEmptyState(AppIconRole::workflows, title,
                                 localization.tr(LocalizationKeys::workspaceScreenPending));
    }
    // header_ is kept so changeEvent can translate it again; the body handles its own texts.
    header_ = new AppPageHeader(
        {.title = title, .description = localization.tr(LocalizationKeys::bulkPricingDescriptionsMain)}, localization);
    auto* column = appColumn(this);
    column->addWidget(new AppPageScaffold({.body = body, .header = header_, .scrollable = false, .narrow = false}));
}

// The body redraws itself; the header is this page's.
void WorkflowScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The null check covers a LanguageChange that arrives before header_ is assigned.
    if (event->type() == QEvent::LanguageChange && header_ != nullptr) {
        header_->setTitle(localization_.tr(LocalizationKeys::featureUxNavigationWorkflows));
        header_->setDescription(localization_.tr(LocalizationKeys::bulkPricingDescriptionsMain));
    }
}

// ---- Shell --------------------------------------------------------------------------------------------

HomeShell::HomeShell(const ScreenContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , preferences_(context.scope.appPreferencesProvider())
    , controller_(context.scope.homeNavigationState())
    // A child from the start, so that a shell that goes before its first layout takes its pages
    // with it rather than leaving them as stray windows.
    , tabs_(new QStackedWidget(this))
    , pages_(new Navigator(this))
{
    setObjectName(QStringLiteral("home-shell"));
    // The lambdas capture this. The navigation widgets that copy them live inside the shell's
    // frame.
    actions_ = {.select = [this](int index) { select(index); },
                .toggleTheme = [this] { toggleTheme(); },
                .openPricePreview = [this] { openPricePreview(); },
                .openPriceStrategies = [this] { openPriceStrategies(); }};
    // One page per tab in kHomeTabs order, so the stack index equals the tab index. When the route
    // table builds nothing for a tab, a placeholder page fills that slot.
    for (const HomeTab tab : kHomeTabs) {
        QWidget* page = context_.routes.buildTab(tab, context_);
        tabs_->addWidget(page != nullptr ? page : homeTabPlaceholder(context_.localization, tab));
    }
    // Shows the stored tab before any selection signal arrives.
    tabs_->setCurrentIndex(controller_.currentIndex());
    // selectionChanged carries the tab index, which equals the stack index, so it can drive the
    // stack directly.
    connect(&controller_, &HomeShellController::selectionChanged, tabs_, &QStackedWidget::setCurrentIndex);
    pages_->setObjectName(QStringLiteral("home-shell-pages"));
    pages_->setRoot(tabs_);
    // With only the root left, canPop() is false and the route becomes empty. Otherwise the top
    // page's route-name property names the open page, and the controller selects its entry.
    connect(pages_, &Navigator::routesChanged, this, [this] {
        const QWidget* page = pages_->canPop() ? pages_->currentPage() : nullptr;
        controller_.setShellPage(page != nullptr ? page->property(kRouteNameProperty).toString() : QString());
    });
    // Choosing a tab while a page is open pops the whole page stack back to the tabs.
    connect(&controller_, &HomeShellController::shellPageLeft, this, &HomeShell::closeShellPages);

    frame_ = new AppResponsiveBuilder(
        [this](AppWindowClass, QSize limits) {
            // The frame is resized, and builds, before the shell's own resize event runs: the
            // form comes from the width being built for, not from the previous resize.
            controller_.setWidth(limits.width());
            // Each build makes a new container; the shared pages_ is moved into it by the layout.
            return buildNavigation(controller_.form());
        },
        this);
    auto* column = appColumn(this);
    column->addWidget(frame_);
    // The toggle shows the theme it switches to: the brand row is built again on a switch.
    connect(&AppTheme::instance(), &AppTheme::themeChanged, this, [this] {
        // In the bottom-bar form there is no sidebar, and the rail has no toggle; only the
        // labelled sidebar's brand row is replaced.
        auto* navigation = findChild<WorkspaceSidebar*>();
        if (navigation != nullptr && navigation->isWide()) {
            if (auto* brand = navigation->findChild<WorkspaceBrand*>()) {
                // Built labelled, since only the labelled sidebar carries a toggle.
                auto* replacement = new WorkspaceBrand(context_.localization, true, actions_.toggleTheme);
                navigation->layout()->replaceWidget(brand, replacement);
                brand->deleteLater();
            }
        }
    });
}

QWidget* HomeShell::tabPage(HomeTab tab) const
{
    // Relies on the stack holding the tabs in kHomeTabs order.
    return tabs_->widget(indexOf(tab));
}

QWidget* HomeShell::buildNavigation(ShellNavigationForm form)
{
    auto* container = new QWidget;
    // Compact form: pages fill the column and the bar sits below them.
    if (form == ShellNavigationForm::bottomBar) {
        auto* column = appColumn(container);
        // addWidget moves pages_ into this container, so the same Navigator, with its tabs and
        // open pages, carries over into every rebuilt navigation.
        column->addWidget(pages_, 1);
        auto* bar = new WorkspaceBottomBar(context_.localization, controller_, actions_, container);
        declareWindowFoot(*bar);
        column->addWidget(bar);
        return container;
    }
    // Rail and sidebar forms share this layout; only the sidebar's wide flag differs.
    auto* row = new QHBoxLayout(container);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Labelled only in the sidebar form; the rail form gets the icon-only variant.
    row->addWidget(new WorkspaceSidebar(context_.localization, controller_, actions_,
                                        form == ShellNavigationForm::sidebar, container));
    row->addWidget(new BorderLine(Qt::Vertical, container));
    // Stretch 1 gives the pages all the width the navigation does not take.
    row->addWidget(pages_, 1);
    return container;
}

void HomeShell::resizeEvent(QResizeEvent* event)
{
    // Keeps the form current when the shell itself resizes. A changed form emits formChanged.
    controller_.setWidth(width());
    QWidget::resizeEvent(event);
}

void HomeShell::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // frame_ is null until the constructor creates it, so an earlier LanguageChange is ignored.
    if (event->type() == QEvent::LanguageChange && frame_ != nullptr) {
        frame_->rebuild();
    }
}

void HomeShell::select(int index)
{
    controller_.select(index);
}

void HomeShell::toggleTheme()
{
    // Based on the brightness on screen, not the stored mode, so the result is always the other
    // look.
    const ThemeMode next
        = AppTheme::instance().brightness() == AppBrightness::dark ? ThemeMode::light : ThemeMode::dark;
    // spawn runs the store; the text names the task.
    spawn(this, preferences_.setThemeMode(next), "storing the theme");
}

void HomeShell::openPricePreview()
{
    openShellPage(kPricePreviewRoute);
}

void HomeShell::openPriceStrategies()
{
    openShellPage(kPriceStrategiesRoute);
}

// The page already shown stays as it is; another one takes its place.
void HomeShell::openShellPage(const QString& route)
{
    // Reopening the page already shown does nothing, so repeated clicks do not stack copies.
    if (controller_.shellPage() == route) {
        return;
    }
    // Any other open page is popped first, so at most one page sits above the tabs. The selection
    // then follows from the routesChanged handler, not from here.
    closeShellPages();
    showRouteNear(tabs_, context_, route);
}

void HomeShell::closeShellPages()
{
    // Pops until only the root tab stack remains; with no page open the loop does nothing.
    while (pages_->canPop()) {
        pages_->pop();
    }
}

}  // namespace ferrolin
