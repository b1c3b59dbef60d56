#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "ui/design_system/app_icon.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace ferrolin {

class AppStatusBadge;
class AppSurface;

// A section's title row: an optional icon, the title with an optional subtitle under it, and an
// optional badge at the end.
class AppSectionHeader : public QWidget {
    Q_OBJECT
public:
    AppSectionHeader(const QString& title, QWidget* icon = nullptr, const QString& subtitle = {},
                     AppStatusBadge* badge = nullptr, QWidget* parent = nullptr);
};

struct AppFilterBarOptions {
    QString searchLabel;
    QString summary;
    QString searchText{};     // what the search field starts with
    QString searchCutHint{};  // shown for a moment when a text too long for the search is cut
    std::function<void(const QString&)> onSearchChanged{};
    std::vector<QWidget*> filters{};
    QString clearLabel{};
    std::function<void()> onClear{};  // the clear button shows only with a label too
    int fullWidthFieldsBelow = 0;     // a bar narrower than this gives each text field a row
};

// The search field and filters above a list, wrapping as the width runs short, with a caption
// that sums up what the list shows.
class AppFilterBar : public QWidget {
    Q_OBJECT
public:
    explicit AppFilterBar(AppFilterBarOptions options, QWidget* parent = nullptr);

    // The search text lives here; screens read and set it through the field.
    [[nodiscard]] QLineEdit* searchField() const { return search_; }
    [[nodiscard]] QPushButton* clearButton() const { return clear_; }
    void setSummary(const QString& summary);

private:
    QLineEdit* search_;
    QPushButton* clear_ = nullptr;
    QLabel* summary_;
};

// A figure on a card: a label with a small boxed icon, and the value in large numbers below.
// Interactive with an action, flat without; announced as "label, value".
class AppMetricTile : public QWidget {
    Q_OBJECT
public:
    AppMetricTile(const QString& label, const QString& value, AppIconRole icon, std::function<void()> onTap = {},
                  QWidget* parent = nullptr);

    [[nodiscard]] AppSurface* surface() const { return surface_; }

private:
    AppSurface* surface_;
};

// One row of a settings list: a leading icon, the title with an optional subtitle, and at the
// end the trailing control or, for a row that only opens something, a chevron.
class SettingsItem : public QWidget {
    Q_OBJECT
public:
    SettingsItem(QWidget* title, QWidget* subtitle, QWidget* leading, QWidget* trailing = nullptr,
                 std::function<void()> onTap = {}, QWidget* parent = nullptr);
    // The common case: texts for title and subtitle.
    SettingsItem(const QString& title, const QString& subtitle, AppIconRole leading, QWidget* trailing = nullptr,
                 std::function<void()> onTap = {}, QWidget* parent = nullptr);

    [[nodiscard]] bool hasChevron() const { return chevron_ != nullptr; }
    [[nodiscard]] bool isTappable() const { return static_cast<bool>(onTap_); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> onTap_;
    QWidget* chevron_ = nullptr;
    bool hovered_ = false;
};

// A titled group of settings rows on one card, with thin dividers between the rows.
class SettingsSection : public QWidget {
    Q_OBJECT
public:
    SettingsSection(const QString& title, const std::vector<QWidget*>& items, QWidget* parent = nullptr);
};

}  // namespace ferrolin
