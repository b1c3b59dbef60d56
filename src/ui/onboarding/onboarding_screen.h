#pragma once

#include <QWidget>

#include "state/onboarding/onboarding_controller.h"

namespace ferrolin {

class ConnectionPage;
class OnboardingIntroPage;
class OnboardingPager;
struct ScreenContext;

// The first thing a new user sees: four pages in a fixed order (welcome, bulk pricing, price
// history, connecting a store), moving forward only through their buttons, then the shell.
class OnboardingScreen : public QWidget {
    Q_OBJECT
public:
    OnboardingScreen(const ScreenContext& context, OnboardingCompletion completion, QWidget* parent = nullptr);

    [[nodiscard]] OnboardingController& controller() const { return *controller_; }
    [[nodiscard]] OnboardingPager& pager() const { return *pager_; }
    [[nodiscard]] OnboardingIntroPage& introPage(int index) const;
    [[nodiscard]] ConnectionPage& connectionPage() const { return *connectionPage_; }

    // The next page, unless this is the last one.
    void nextPage();
    // Finishes onboarding (the connection page's button and its skip).
    void completeOnboarding();
    // Ends the running slide and page intros at once, as they look when done.
    void finishTransitions();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildPager();
    void refresh();

    const ScreenContext& context_;
    OnboardingController* controller_;
    QWidget* content_;
    OnboardingPager* pager_;
    ConnectionPage* connectionPage_;
};

}  // namespace ferrolin
