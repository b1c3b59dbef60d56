#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

namespace ferrolin {

enum class PlatformLogoType { apple, google };

// A store's mark drawn from our own outlines, square, at the given size. Without a colour the
// apple mark takes the theme's foreground (and follows a theme switch) and the google mark its
// green. The accessible name is the caller's translated store name.
class PlatformLogo : public QWidget {
    Q_OBJECT
public:
    PlatformLogo(PlatformLogoType type, int size, std::optional<QColor> color = {}, const QString& accessibleName = {},
                 QWidget* parent = nullptr);

    [[nodiscard]] PlatformLogoType type() const { return type_; }
    [[nodiscard]] QColor color() const;

    // The mark's outline on a 24-unit square, filled by the painter.
    [[nodiscard]] static QPainterPath path(PlatformLogoType type);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PlatformLogoType type_;
    std::optional<QColor> color_;
};

}  // namespace ferrolin
