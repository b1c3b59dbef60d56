#pragma once

#include <QStringList>
#include <QWidget>

class QPainter;
class QTimeLine;

namespace ferrolin {

class Localization;
struct AppColorTokens;
enum class AppIconRole;

// An illustration whose every element is a function of t, the fraction of its cycle: the widget
// only paints what the onboarding timelines say for t, driven by one time line. It plays its
// cycle once each time it is shown, up to its finished state (kOnboardingDemoStillT), and holds
// that still; it moves only while it is visible in the active window, at kOnboardingDemoFrameMs a
// frame, so that a window left open on it costs nothing. Sample content only; it reads no data
// and takes no input.
class OnboardingDemo : public QWidget {
    Q_OBJECT
public:
    [[nodiscard]] double t() const { return t_; }
    // Shows the state at `t` (0 … 1) and holds it: for a still (reduced motion) and for tests.
    void freezeAt(double t);
    [[nodiscard]] bool isRunning() const;
    // The keys of the elements the current state shows ("selected", "header-success", …).
    [[nodiscard]] virtual QStringList visibleKeys() const = 0;
    // The texts the last paint had to cut short to fit, for a check that names are read whole.
    [[nodiscard]] const QStringList& cutTexts() const { return cutTexts_; }
    // Called by demo_paint::text for a text it elided.
    void noteCut(const QString& text) const { cutTexts_.append(text); }

protected:
    OnboardingDemo(const Localization& localization, int cycleMs, QWidget* parent);

    // Plays the cycle, or holds the still the platform asks for; called on show.
    virtual void startAnimation();
    // Every change of t; repaints by default.
    virtual void timeChanged();
    // Stops the cycle at `t` until the next start.
    void holdAt(double t);
    bool event(QEvent* event) override;
    // Whether anybody can see it move: shown, in the window that has the keyboard.
    [[nodiscard]] bool isWatched() const;
    // Goes on while watched, stands still while not.
    void followWatching();
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    [[nodiscard]] const Localization& localization() const { return localization_; }

private:
    const Localization& localization_;
    QTimeLine* timeLine_;
    double t_ = 0;
    bool frozen_ = false;
    mutable QStringList cutTexts_;
};

// The small painted parts the demos share. A demo is laid out left to right; in a right-to-left
// language it is drawn mirrored as a whole (mirrorForReading), and the parts that must read the
// right way round (texts, check marks, icons, logos) stand upright in their mirrored places.
namespace demo_paint {

// Mirrors what the painter draws next about the middle of the widget when the widget lays out
// right to left, and has the painter lay its texts out so; nothing otherwise. The widget's own
// direction, as a picture of it (render()) paints on a device that has none.
void mirrorForReading(QPainter& painter, const QWidget& widget);
// Whether what the painter draws is mirrored.
[[nodiscard]] bool isMirrored(const QPainter& painter);
// Draws what follows in `rect` the right way round under a mirror, until the caller's restore().
void upright(QPainter& painter, const QRectF& rect);
// A kit icon or a picture the right way round; a pointing icon (a chevron) takes the mirror.
void icon(QPainter& painter, const QRectF& rect, AppIconRole role, const QColor& color);

// A rounded box filled and outlined (no outline when `border` is transparent).
void box(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill, const QColor& border,
         qreal borderWidth = 1);
// One line of text in the rectangle, elided at its end when it does not fit. The alignment is
// logical: AlignLeft is the start of the line, on the right in a right-to-left language.
void text(QPainter& painter, const QRectF& rect, const QString& text, int pixelSize, int weight, const QColor& color,
          Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
// A name that should be read whole: as text(), in a smaller size down to `minimumPixelSize`
// where the rectangle is too narrow for it, and elided only where even that size does not fit.
void fittedText(QPainter& painter, const QRectF& rect, const QString& text, int pixelSize, int minimumPixelSize,
                int weight, const QColor& color, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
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
