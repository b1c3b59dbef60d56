#pragma once

#include <QAbstractButton>
#include <QCheckBox>

class QPainter;
class QRectF;

namespace ferrolin {

struct AppColorTokens;

// The kit's check-box square: an 18 px rounded box with a strong outline, filled with primary and a
// check (or a dash when partly checked) while ticked. The proxy style draws every check indicator
// with it, in widgets and in item views, so that lists and check boxes look alike in both themes.
void paintAppCheckIndicator(QPainter& painter, const QRectF& box, Qt::CheckState state, bool enabled,
                            const AppColorTokens& tokens);

inline constexpr int kCheckIndicatorSize = 18;

// The kit's check box, for lists where several items are picked (territories, countries) and for
// an acknowledgement; an on/off setting is an AppSwitch.
class AppCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit AppCheckBox(const QString& text = {}, QWidget* parent = nullptr);
};

// The kit's switch for on/off settings: a pill track with a round thumb that sits at the end
// while on (mirrored right to left), the label beside it when given. Checkable; toggled() and
// clicked() report the user's changes as on any button. Space toggles it from the keyboard.
class AppSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit AppSwitch(const QString& text = {}, QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    static constexpr int kTrackWidth = 36;
    static constexpr int kTrackHeight = 20;

protected:
    void paintEvent(QPaintEvent* event) override;
    [[nodiscard]] bool hitButton(const QPoint& pos) const override;

private:
    [[nodiscard]] QRect trackRect() const;
};

}  // namespace ferrolin
