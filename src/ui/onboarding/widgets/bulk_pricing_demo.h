#pragma once

#include "ui/onboarding/widgets/onboarding_demo.h"

namespace ferrolin {

// Three products selected one after the other, then updated together, on a 4.2 s loop.
class BulkPricingDemo : public OnboardingDemo {
    Q_OBJECT
public:
    explicit BulkPricingDemo(const Localization& localization, QWidget* parent = nullptr);

    [[nodiscard]] QStringList visibleKeys() const override;
    [[nodiscard]] QSize sizeHint() const override { return {420, 320}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return {260, 240}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace ferrolin
