#pragma once

#include <QColor>
#include <QMargins>
#include <QString>
#include <QWidget>
#include <functional>

class QVariantAnimation;
class QVBoxLayout;

namespace ferrolin {

enum class AppSurfaceVariant { flat, raised, interactive };

struct AppSurfaceOptions {
    AppSurfaceVariant variant = AppSurfaceVariant::flat;
    QMargins padding{16, 16, 16, 16};
    // Only an interactive surface reacts to it; without it an interactive surface acts flat.
    std::function<void()> onTap{};
    QString semanticLabel{};
    bool selected = false;
};

// The card that every panel sits on: a rounded, bordered box in the surface colours, with the
// child inside the padding. An interactive surface with an action is a button: it highlights on
// hover, shows a focus ring when reached by the keyboard, and runs the action on a click, on
// Enter and on Space (held keys repeat it). Colour changes fade over 180 ms.
class AppSurface : public QWidget {
    Q_OBJECT
public:
    explicit AppSurface(QWidget* child = nullptr, AppSurfaceOptions options = {}, QWidget* parent = nullptr);

    void setChild(QWidget* child);
    [[nodiscard]] QWidget* child() const { return child_; }
    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return options_.selected; }
    void setOnTap(std::function<void()> onTap);
    [[nodiscard]] AppSurfaceVariant variant() const { return options_.variant; }
    [[nodiscard]] QString semanticLabel() const { return options_.semanticLabel; }

    [[nodiscard]] bool isInteractive() const;
    [[nodiscard]] bool isHovered() const { return hovered_; }
    [[nodiscard]] bool isFocusShown() const { return focusShown_; }

    // The colours the surface settles on in its current state (the painted ones may still be
    // fading towards them).
    [[nodiscard]] QColor targetBackground() const;
    [[nodiscard]] QColor targetBorder() const;
    [[nodiscard]] int borderWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void applyInteraction();
    void animateTo();
    void tap();

    AppSurfaceOptions options_;
    QVBoxLayout* layout_;
    QWidget* child_ = nullptr;
    bool hovered_ = false;
    bool focusShown_ = false;
    bool pressed_ = false;
    QColor background_;
    QColor border_;
    QColor fromBackground_;
    QColor fromBorder_;
    QVariantAnimation* animation_;
};

}  // namespace ferrolin
