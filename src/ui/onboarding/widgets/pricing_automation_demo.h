#pragma once

#include <cstddef>

#include "ui/onboarding/widgets/onboarding_demo.h"

namespace ferrolin {

// A phone pricing one subscription for six territories and pushing it to both stores, on a 9 s
// loop. When the platform asks for reduced motion it shows the finished state, still.
class PricingAutomationDemo : public OnboardingDemo {
    Q_OBJECT
public:
    explicit PricingAutomationDemo(const Localization& localization, QWidget* parent = nullptr);

    [[nodiscard]] QStringList visibleKeys() const override;
    [[nodiscard]] QSize sizeHint() const override { return {240, 420}; }

    // The sample prices as painted, in the user's locale: the base price every territory had,
    // and a territory row's new price.
    [[nodiscard]] static QString oldPrice();
    [[nodiscard]] static QString newPrice(std::size_t row);
    [[nodiscard]] QSize minimumSizeHint() const override { return {150, 260}; }

protected:
    void startAnimation() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void paintScreen(QPainter& painter, const QRectF& screen) const;
};

}  // namespace ferrolin
