#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "ui/design_system/app_feedback.h"

class QPushButton;

namespace ferrolin {

class Localization;
struct CustomStrategy;
struct PricingDraft;

// The offer to continue a stored draft at the top of the editor: when it was saved, its
// strategy, override count and base country, and the buttons to continue or discard it.
class DraftBanner : public AppInlineBanner {
    Q_OBJECT
public:
    // The localization is not owned and must outlive the banner. The custom strategies name a
    // draft's custom strategy.
    DraftBanner(const PricingDraft& draft, const std::vector<CustomStrategy>& customStrategies,
                const Localization& localization, std::function<void()> onContinue, std::function<void()> onDiscard,
                QWidget* parent = nullptr);

    // While a discard runs both buttons wait.
    void setBusy(bool busy);

    [[nodiscard]] QPushButton* continueButton() const { return continue_; }
    [[nodiscard]] QPushButton* discardButton() const { return discard_; }

private:
    QPushButton* continue_ = nullptr;
    QPushButton* discard_ = nullptr;
};

}  // namespace ferrolin
