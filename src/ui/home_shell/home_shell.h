#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <functional>

#include "state/home_navigation.h"
#include "ui/design_system/app_icon.h"
#include "ui/screen_context.h"
#include "utils/localization_keys.h"

class QStackedWidget;

namespace ferrolin {

class AppPreferencesController;
class AppPageHeader;
class AppResponsiveBuilder;
class Localization;
class Navigator;

// How the shell shows its navigation at a width: a bar below the tabs on compact widths, a 76 px
// icon rail up to 1279 px, a 248 px labelled sidebar from 1280 px.
enum class ShellNavigationForm { bottomBar, rail, sidebar };
[[nodiscard]] ShellNavigationForm shellNavigationFormFor(int width);
inline constexpr int kRailWidth = 76;
inline constexpr int kSidebarWidth = 248;
// The widest the sidebar grows to so that a language's longest label reads whole.
inline constexpr int kSidebarMaxWidth = 320;

// Layout and selection of the shell, apart from its widgets: the form for the shell's width and
// which entry shows as selected. A page the navigation opened beside it (price preview, price
// strategies) is selected while it shows, and no tab is then; otherwise the settings footer is
// selected exactly when the settings tab is. Choosing a tab, or a tab chosen elsewhere, leaves
// that page.
class HomeShellController : public QObject {
    Q_OBJECT
public:
    // The state is not owned and must outlive the controller.
    explicit HomeShellController(HomeNavigationState& navigation, QObject* parent = nullptr);

    void setWidth(int width);
    [[nodiscard]] ShellNavigationForm form() const { return form_; }

    [[nodiscard]] int currentIndex() const { return indexOf(navigation_.homeTab.get()); }
    void select(int index);
    // For the four tab items of the sidebar and the five of the bottom bar.
    [[nodiscard]] bool isTabItemSelected(int index) const { return shellPage_.isEmpty() && index == currentIndex(); }
    [[nodiscard]] bool isFooterSelected() const
    {
        return shellPage_.isEmpty() && navigation_.homeTab.get() == HomeTab::settings;
    }

    // The route of the page shown beside the navigation; empty while a tab shows.
    [[nodiscard]] const QString& shellPage() const { return shellPage_; }
    void setShellPage(const QString& route);

signals:
    void formChanged(ferrolin::ShellNavigationForm form);
    void selectionChanged(int index);
    // A tab was chosen while a page showed beside the navigation: that page is to close.
    void shellPageLeft();

private:
    void leaveShellPage();

    HomeNavigationState& navigation_;
    ShellNavigationForm form_ = ShellNavigationForm::bottomBar;
    QString shellPage_;
};

// What the navigation views may do; built by the shell.
struct HomeShellActions {
    std::function<void(int)> select;
    std::function<void()> toggleTheme;
    std::function<void()> openPricePreview;
    std::function<void()> openPriceStrategies;  // the strategies entry shows only with it
};

// One entry of the sidebar: a 42 px ghost button with an icon and, when labelled, its label.
class WorkspaceNavigationItem : public QAbstractButton {
    Q_OBJECT
public:
    WorkspaceNavigationItem(const QString& label, AppIconRole icon, bool wide, std::function<void()> onTap,
                            QWidget* parent = nullptr);

    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return selected_; }
    [[nodiscard]] QString label() const { return label_; }
    [[nodiscard]] QSize sizeHint() const override;
    // The width the item's label reads whole at, selected (its boldest), with icon and insets.
    [[nodiscard]] int wholeLabelWidth() const;
    // Whether it shows the focus ring: it has the keyboard, reached by Tab or a shortcut.
    [[nodiscard]] bool showsFocusRing() const { return keyboardFocus_ && hasFocus(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Items 12 px, the footer 8 px.
    int horizontalInset_ = 12;

private:
    QString label_;
    AppIconRole icon_;
    bool wide_;
    bool selected_ = false;
    bool keyboardFocus_ = false;
};

// The settings entry at the sidebar's foot.
class WorkspaceFooter : public WorkspaceNavigationItem {
    Q_OBJECT
public:
    WorkspaceFooter(const QString& label, bool wide, std::function<void()> onTap, QWidget* parent = nullptr);
};

// The application's mark: our icon cropped into a rounded frame with a soft primary glow.
class WorkspaceBrandMark : public QWidget {
    Q_OBJECT
public:
    explicit WorkspaceBrandMark(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The brand row: the mark, and when labelled the title and the theme toggle.
class WorkspaceBrand : public QWidget {
    Q_OBJECT
public:
    WorkspaceBrand(const Localization& localization, bool wide, std::function<void()> toggleTheme,
                   QWidget* parent = nullptr);
};

// The rail or labelled sidebar.
class WorkspaceSidebar : public QWidget {
    Q_OBJECT
public:
    WorkspaceSidebar(const Localization& localization, HomeShellController& controller, const HomeShellActions& actions,
                     bool wide, QWidget* parent = nullptr);

    [[nodiscard]] bool isWide() const { return wide_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showSelection();

    HomeShellController& controller_;
    bool wide_;
    QList<WorkspaceNavigationItem*> tabItems_;
    // The entries of pages shown beside the navigation, by route.
    QList<std::pair<QString, WorkspaceNavigationItem*>> pageItems_;
    WorkspaceFooter* footer_ = nullptr;
};

// The compact form's bar of the five tabs.
class WorkspaceBottomBar : public QWidget {
    Q_OBJECT
public:
    WorkspaceBottomBar(const Localization& localization, HomeShellController& controller,
                       const HomeShellActions& actions, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showSelection();

    HomeShellController& controller_;
    QList<QAbstractButton*> items_;
};

// The workspace after onboarding: the five tab pages (from the context's route table) built once
// and kept alive side by side, and the navigation in the form the width asks for. The tab follows
// the scope's home navigation state; the theme toggle stores through its preferences. The price
// preview and price strategies entries open their pages beside the navigation, on a page stack
// of the shell's own whose root is the tab stack: their way back returns to the tab.
class HomeShell : public QWidget {
    Q_OBJECT
public:
    // The context must outlive the shell.
    explicit HomeShell(const ScreenContext& context, QWidget* parent = nullptr);

    [[nodiscard]] HomeShellController& controller() { return controller_; }
    [[nodiscard]] QStackedWidget* tabStack() const { return tabs_; }
    // The tab stack and, above it, the page the navigation opened.
    [[nodiscard]] Navigator* pageStack() const { return pages_; }
    [[nodiscard]] QWidget* tabPage(HomeTab tab) const;

    void select(int index);
    // Stores the explicit opposite of the brightness on screen, so system mode always flips.
    void toggleTheme();
    void openPricePreview();
    void openPriceStrategies();

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The navigation's labels are built in the current language: a switch builds it again. The
    // tab pages keep their state and set their own texts again.
    void changeEvent(QEvent* event) override;

private:
    QWidget* buildNavigation(ShellNavigationForm form);
    void openShellPage(const QString& route);
    void closeShellPages();

    const ScreenContext& context_;
    AppPreferencesController& preferences_;
    HomeShellController controller_;
    HomeShellActions actions_;
    QStackedWidget* tabs_;
    Navigator* pages_;
    AppResponsiveBuilder* frame_ = nullptr;
};

// The Workflows tab: a fixed page frame around the bulk pricing view.
class WorkflowScreen : public QWidget {
    Q_OBJECT
public:
    // `body` is the bulk pricing view; a placeholder until that view exists.
    explicit WorkflowScreen(const Localization& localization, QWidget* body = nullptr, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    const Localization& localization_;
    AppPageHeader* header_ = nullptr;
};

// A page of a screen that is not built yet: the kit's frame, its title and an empty state.
[[nodiscard]] QWidget* placeholderPage(const Localization& localization, const QString& title, AppIconRole icon,
                                       QWidget* parent = nullptr);
// The shell's page for a tab whose screen is not built yet.
[[nodiscard]] QWidget* homeTabPlaceholder(const Localization& localization, HomeTab tab);

}  // namespace ferrolin
