#pragma once

#include <cstddef>

#include "ui/onboarding/widgets/onboarding_demo.h"

namespace ferrolin {

// Three products selected one after the other, then updated together, on a 4.2 s loop.
class BulkPricingDemo : public OnboardingDemo {
    Q_OBJECT
public:
    explicit BulkPricingDemo(const Localization& localization, QWidget* parent = nullptr);

    [[nodiscard]] QStringList visibleKeys() const override;
    [[nodiscard]] QSize sizeHint() const override { return {420, 320}; }

    // A product row's sample price as painted, in the user's locale: before or after the update.
    [[nodiscard]] static QString price(std::size_t row, bool updated);
    [[nodiscard]] QSize minimumSizeHint() const override { return {260, 240}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace ferrolin
