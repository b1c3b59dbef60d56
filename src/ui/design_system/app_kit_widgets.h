#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "ui/design_system/app_color_tokens.h"
#include "ui/design_system/app_icon.h"
#include "ui/design_system/app_typography.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace ferrolin {

// A colour the theme decides, read from the tokens again after every theme change.
using AppTokenColor = std::function<QColor(const AppColorTokens&)>;
[[nodiscard]] AppTokenColor tokenColor(QColor AppColorTokens::*token);

// A style of the type scale resolved against the current tokens, with an optional colour and,
// where a component asks for them, its own pixel size or weight.
struct AppTextRole {
    AppTextStyle (*style)(const AppColorTokens&, AppTypography::Color) = &AppTypography::body;
    AppTokenColor color{};
    int pixelSize = 0;  // 0: the style's own
    int weight = 0;     // 0: the style's own

    [[nodiscard]] AppTextStyle resolve(const AppColorTokens& tokens) const;
};

// A label in a role of the type scale that follows theme changes.
[[nodiscard]] QLabel* styledLabel(const QString& text, AppTextRole role, QWidget* parent = nullptr);
// A label in a fixed style (samples that are built again for each theme).
[[nodiscard]] QLabel* styledLabel(const QString& text, const AppTextStyle& style, QWidget* parent = nullptr);
// Gives a label the role's font and colour, now and after every theme change.
void applyTextRole(QLabel& label, AppTextRole role);

// Keeps a label's lines at the start edge of its layout direction, whatever script the text is
// written in: a name in Latin letters on a right-to-left page would otherwise sit at the left,
// away from the icon or back arrow beside it.
void alignToLayoutStart(QLabel& label);
// Keeps a text field's line and caret at the start edge of its layout direction, the side a
// reader starts from (the right in Arabic and Hebrew), whatever script is typed: left to Qt, an
// empty field or a Latin name sits at the left of a right-to-left page. The kit's style does so
// for every field that keeps Qt's own alignment; a field aligned otherwise since keeps that.
void alignToLayoutStart(QLineEdit& field);

// Has assistive technology read the widget out, as a live region does when it appears.
void announceLiveRegion(QWidget* widget);

// A column without margins, `spacing` apart, installed on `owner` (or free when it is null).
[[nodiscard]] QVBoxLayout* appColumn(QWidget* owner, int spacing = 0);
// The same for a row.
[[nodiscard]] QHBoxLayout* appRow(QWidget* owner, int spacing = 0);

// Sets up a list drawn inside a page: the page scrolls, not the list; its rows are of one
// height, none is selected, and the page's surface shows through.
void setUpInPageList(QListView& list);

enum class AppButtonVariant { primary, outline, ghost, destructive };

// A kit button; without an action it is disabled.
[[nodiscard]] QPushButton* appButton(const QString& text, AppButtonVariant variant, std::function<void()> onPressed,
                                     QWidget* parent = nullptr);

// An outline icon at a fixed size and colour (the theme's foreground when none is given).
// Decoration: it is not announced.
class AppIconView : public QWidget {
    Q_OBJECT
public:
    AppIconView(AppIconRole role, int size, AppTokenColor color = {}, QWidget* parent = nullptr);

    [[nodiscard]] AppIconRole role() const { return role_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppIconRole role_;
    AppTokenColor color_;
};

// One line of text that ends in an ellipsis when it does not fit, and gives way first when its
// row runs short of space.
class AppElidedLabel : public QWidget {
    Q_OBJECT
public:
    AppElidedLabel(const QString& text, AppTextRole role, QWidget* parent = nullptr);

    [[nodiscard]] QString text() const { return text_; }
    [[nodiscard]] QString shownText() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] AppTextStyle style() const;

    QString text_;
    AppTextRole role_;
};

}  // namespace ferrolin
