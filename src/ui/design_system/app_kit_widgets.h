#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "ui/design_system/app_icon.h"
#include "ui/design_system/app_typography.h"

class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace ferrolin {

// A label in one style of the type scale (font and colour).
[[nodiscard]] QLabel* styledLabel(const QString& text, const AppTextStyle& style, QWidget* parent = nullptr);
// Gives a label the font and colour of a style.
void applyTextStyle(QLabel& label, const AppTextStyle& style);

// A column without margins, `spacing` apart, installed on `owner` (or free when it is null).
[[nodiscard]] QVBoxLayout* appColumn(QWidget* owner, int spacing = 0);

enum class AppButtonVariant { primary, outline, ghost, destructive };

// A kit button; without an action it is disabled.
[[nodiscard]] QPushButton* appButton(const QString& text, AppButtonVariant variant, std::function<void()> onPressed,
                                     QWidget* parent = nullptr);

// An outline icon at a fixed size and colour (the theme's foreground when none is given).
// Decoration: it is not announced.
class AppIconView : public QWidget {
    Q_OBJECT
public:
    AppIconView(AppIconRole role, int size, std::optional<QColor> color = {}, QWidget* parent = nullptr);

    [[nodiscard]] AppIconRole role() const { return role_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppIconRole role_;
    std::optional<QColor> color_;
};

// One line of text that ends in an ellipsis when it does not fit, and gives way first when its
// row runs short of space.
class AppElidedLabel : public QWidget {
    Q_OBJECT
public:
    AppElidedLabel(const QString& text, const AppTextStyle& style, QWidget* parent = nullptr);

    [[nodiscard]] QString text() const { return text_; }
    [[nodiscard]] QString shownText() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QFont font_;
    QColor color_;
};

}  // namespace ferrolin
