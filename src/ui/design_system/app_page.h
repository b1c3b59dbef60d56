#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "ui/design_system/app_window_class.h"

class QLabel;
class QScrollArea;

namespace ferrolin {

class AppIconButton;
class AppStatusBadge;
class FlowLayout;
class Localization;

// The page's side padding (16 px on compact widths, 24 px otherwise), and the same on the top
// and bottom when asked for.
class AppPagePadding : public QWidget {
    Q_OBJECT
public:
    AppPagePadding(QWidget* child, bool top, bool bottom, QWidget* parent = nullptr);

    // Space below the child instead of the page padding (the scrolling page's bottom gap).
    void setBottomOverride(std::optional<int> bottom);
    [[nodiscard]] QWidget* child() const { return child_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyMargins(int width);

    QWidget* child_;
    bool top_;
    bool bottom_;
    std::optional<int> bottomOverride_;
};

// Holds its child at the top centre, as wide as it may be up to 1248 px (720 when narrow), and
// as tall as the child wants or, with fullHeight, as tall as itself.
class AppPageConstraints : public QWidget {
    Q_OBJECT
public:
    AppPageConstraints(QWidget* child, bool narrow, bool fullHeight, QWidget* parent = nullptr);

    [[nodiscard]] QWidget* child() const { return child_; }
    [[nodiscard]] int maxWidth() const;

private:
    QWidget* child_;
    bool narrow_;
};

struct AppPageHeaderOptions {
    QString title;
    QString description{};
    QString backTooltip{};           // the kit's "Back" when empty
    std::function<void()> onBack{};  // closes the current route when absent
    QWidget* trailing = nullptr;
    std::vector<QWidget*> actions{};
    AppStatusBadge* badge = nullptr;
    bool compactInlineActions = false;
    // Whether a page pushed above another shows the button; every pushed page does unless it
    // offers its own way back.
    bool showBackButton = true;
};

// The page's title block with an optional back button and the page's actions. The back button
// shows with an onBack, or on a route that can be closed unless switched off. On compact widths the
// actions stay on the title's line when they fit beside it (or are asked to stay inline), else
// they wrap onto a line of their own under the title, starting where it starts.
class AppPageHeader : public QWidget {
    Q_OBJECT
public:
    AppPageHeader(AppPageHeaderOptions options, const Localization& localization, QWidget* parent = nullptr);

    // A new title, and a new text for a header built with a description (counts that change
    // while it shows, words of another language).
    void setTitle(const QString& title);
    void setDescription(const QString& description);
    [[nodiscard]] AppIconButton* backButton() const { return back_; }
    [[nodiscard]] bool isBackButtonShown() const;
    [[nodiscard]] QWidget* actionsRow() const { return actions_; }
    [[nodiscard]] bool hasActions() const { return actions_ != nullptr; }
    [[nodiscard]] std::optional<AppWindowClass> windowClass() const { return windowClass_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    enum class ActionsPlace { none, besideTitle, onTitleLine, belowTitle };
    [[nodiscard]] ActionsPlace actionsPlaceFor(int width) const;
    void arrange(int width);
    void updateBackButton();
    void goBack();

    AppPageHeaderOptions options_;
    AppIconButton* back_;
    QWidget* backHolder_;
    QWidget* titleBlock_;
    QLabel* title_ = nullptr;
    ActionsPlace actionsPlace_ = ActionsPlace::none;
    QLabel* description_ = nullptr;
    QWidget* descriptionHolder_ = nullptr;
    QWidget* actions_ = nullptr;
    std::optional<AppWindowClass> windowClass_;
};

struct AppStickyActionBarOptions {
    QWidget* primaryAction = nullptr;
    std::vector<QWidget*> secondaryActions{};
    QWidget* summary = nullptr;
    bool fullWidthOnCompact = false;
};

// The bar of the page's main actions that stays at the window's foot: the secondary actions in
// their order, then the primary one; stacked on compact widths, else end-aligned beside the
// summary.
class AppStickyActionBar : public QWidget {
    Q_OBJECT
public:
    explicit AppStickyActionBar(AppStickyActionBarOptions options, QWidget* parent = nullptr);

    [[nodiscard]] std::optional<AppWindowClass> windowClass() const { return windowClass_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void arrange(AppWindowClass windowClass);

    AppStickyActionBarOptions options_;
    std::optional<AppWindowClass> windowClass_;
};

struct AppPageScaffoldOptions {
    QWidget* body = nullptr;
    AppPageHeader* header = nullptr;
    AppStickyActionBar* stickyActionBar = nullptr;
    bool scrollable = true;
    bool narrow = false;
};

// The frame of every page: the header at full width, the body below it width-limited and
// padded, and the sticky action bar at the foot. A scrolling page scrolls header and body
// together; a fixed one gives the body the rest of the height. The scaffold declares its view
// and its bar to the window's tray of toasts and cards, which stands on the bar and floats over
// the page, which keeps its height (see AppBottomTray).
class AppPageScaffold : public QWidget {
    Q_OBJECT
public:
    explicit AppPageScaffold(AppPageScaffoldOptions options, QWidget* parent = nullptr);

    [[nodiscard]] QScrollArea* scrollArea() const { return scrollArea_; }
    [[nodiscard]] QWidget* body() const { return options_.body; }
    [[nodiscard]] AppPageHeader* header() const { return options_.header; }
    [[nodiscard]] AppStickyActionBar* stickyActionBar() const { return options_.stickyActionBar; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppPageScaffoldOptions options_;
    QScrollArea* scrollArea_ = nullptr;
};

}  // namespace ferrolin
