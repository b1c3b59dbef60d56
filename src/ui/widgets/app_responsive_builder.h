#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "ui/design_system/app_window_class.h"

namespace ferrolin {

// Builds its one child for the window class of its own width: a pane narrower than the window
// gets a smaller class than the window. The child is built again only when the class changes,
// so resizing within a class keeps the child and its state.
class AppResponsiveBuilder : public QWidget {
    Q_OBJECT
public:
    // The builder gets the class and the size it has; it returns a new widget that this takes over.
    using Builder = std::function<QWidget*(AppWindowClass windowClass, QSize limits)>;

    explicit AppResponsiveBuilder(Builder builder, QWidget* parent = nullptr);

    [[nodiscard]] std::optional<AppWindowClass> windowClass() const { return windowClass_; }
    [[nodiscard]] QWidget* child() const { return child_; }
    // Builds the child again for the class it has (its texts after a language switch); nothing
    // before the first build.
    void rebuild();

signals:
    void rebuilt(AppWindowClass windowClass);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build(AppWindowClass windowClass, QSize limits);

    Builder builder_;
    std::optional<AppWindowClass> windowClass_;
    QPointer<QWidget> child_;
};

}  // namespace ferrolin
