#pragma once

#include <QList>
#include <QWidget>

class QVariantAnimation;

namespace ferrolin {

// The onboarding pages side by side, one in view. It takes no drags, swipes or wheel turns:
// pages change only when the flow asks, sliding over 600 ms with a cubic ease-in-out.
class OnboardingPager : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingPager(QWidget* parent = nullptr);

    void addPage(QWidget* page);
    [[nodiscard]] int count() const { return static_cast<int>(pages_.size()); }
    [[nodiscard]] QWidget* page(int index) const { return pages_.value(index); }
    // The page in view (the target once a slide starts).
    [[nodiscard]] int currentIndex() const { return current_; }
    [[nodiscard]] bool isSliding() const;

    void animateTo(int index);
    // Ends a running slide where it was going.
    void finishSlide();

signals:
    void currentChanged(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void placePages();

    QList<QWidget*> pages_;
    QVariantAnimation* slide_;
    // The page position in view, in pages (fractional while sliding).
    double position_ = 0;
    int current_ = 0;
};

}  // namespace ferrolin
