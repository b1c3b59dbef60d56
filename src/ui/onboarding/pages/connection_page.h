#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "logic/onboarding/onboarding_connection_step.h"

class QGraphicsOpacityEffect;
class QPushButton;
class QVariantAnimation;

namespace ferrolin {

class OnboardingStepHeader;
class PlatformCard;
struct ScreenContext;
enum class StorePlatform;

// The last onboarding step: a card per store (Google Play's while it is offered) that opens the
// connections screen on that store's tab, an information card, and the button that finishes
// onboarding; skipping finishes it too. Neither needs a connected account.
class ConnectionPage : public QWidget {
    Q_OBJECT
public:
    ConnectionPage(const ScreenContext& context, const QString& badge, std::function<void()> onContinue,
                   std::function<void()> onSkip, QWidget* parent = nullptr);

    // What the cards show, as the connections and the Google Play flag are now.
    void showStep(const OnboardingConnectionStep& step);
    // Selects the card of `platform` and pushes the connections screen on `tab`, which closes
    // itself once an account is saved; nothing waits on its result.
    void openConnectionScreen(int tab, StorePlatform platform);

    [[nodiscard]] std::optional<StorePlatform> selectedPlatform() const { return selected_; }
    [[nodiscard]] OnboardingStepHeader& header() const { return *header_; }
    [[nodiscard]] PlatformCard& appleCard() const { return *apple_; }
    [[nodiscard]] PlatformCard& googleCard() const { return *google_; }
    [[nodiscard]] QPushButton* getStartedButton() const { return getStarted_; }
    // Ends the intro at once.
    void finishIntro();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refreshCards();
    void setIntro(double value);

    const ScreenContext& context_;
    OnboardingStepHeader* header_;
    PlatformCard* apple_;
    PlatformCard* google_;
    QPushButton* getStarted_;
    QVariantAnimation* intro_;
    QGraphicsOpacityEffect* titleFade_ = nullptr;
    QGraphicsOpacityEffect* cardsFade_ = nullptr;
    OnboardingConnectionStep step_;
    std::optional<StorePlatform> selected_;
    bool introStarted_ = false;
};

}  // namespace ferrolin
