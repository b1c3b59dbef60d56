#pragma once

#include <QStringList>
#include <QWidget>

class QPainter;
class QVariantAnimation;

namespace ferrolin {

class Localization;
struct AppColorTokens;

// A looping illustration whose every element is a function of t, the fraction of its cycle: the
// widget only paints what the onboarding timelines say for t, driven by one animation. Sample
// content only; it reads no data and takes no input.
class OnboardingDemo : public QWidget {
    Q_OBJECT
public:
    [[nodiscard]] double t() const { return t_; }
    // Shows the state at `t` (0 … 1) and holds it: for a still (reduced motion) and for tests.
    void freezeAt(double t);
    [[nodiscard]] bool isRunning() const;
    // The keys of the elements the current state shows ("selected", "header-success", …).
    [[nodiscard]] virtual QStringList visibleKeys() const = 0;

protected:
    OnboardingDemo(const Localization& localization, int cycleMs, QWidget* parent);

    // Starts the loop, or holds the still the platform asks for; called on show.
    virtual void startAnimation();
    // Every change of t; repaints by default.
    virtual void timeChanged();
    // Stops the loop at `t` until the next start.
    void holdAt(double t);
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    [[nodiscard]] const Localization& localization() const { return localization_; }

private:
    const Localization& localization_;
    QVariantAnimation* animation_;
    double t_ = 0;
    bool frozen_ = false;
};

// The small painted parts the demos share.
namespace demo_paint {

// A rounded box filled and outlined (no outline when `border` is transparent).
void box(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill, const QColor& border,
         qreal borderWidth = 1);
// One line of text in the rectangle, elided at its end when it does not fit.
void text(QPainter& painter, const QRectF& rect, const QString& text, int pixelSize, int weight, const QColor& color,
          Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
// A check mark inside the rectangle.
void checkMark(QPainter& painter, const QRectF& rect, const QColor& color, qreal width = 2);
// A quarter-open ring, turned by `turns`.
void spinner(QPainter& painter, const QRectF& rect, const QColor& color, double turns);
// A fully rounded bar, `value` (0 … 1) of it filled.
void progressBar(QPainter& painter, const QRectF& rect, double value, const QColor& fill, const QColor& track);
// A raised card: elevated surface, border and a soft shadow below.
void raisedCard(QPainter& painter, const QRectF& rect, qreal radius, const AppColorTokens& colors);

}  // namespace demo_paint

}  // namespace ferrolin
