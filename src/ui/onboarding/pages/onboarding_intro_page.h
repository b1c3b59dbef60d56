#pragma once

#include <QWidget>
#include <functional>

class QPushButton;
class QVariantAnimation;

namespace ferrolin {

class Localization;
class OnboardingDemo;

// Pages 1 to 3 of onboarding: the step header, a text block, the page's demo filling the
// height left, and a full-width button to the next page. On first show the text fades in and the
// demo slides up into place.
class OnboardingIntroPage : public QWidget {
    Q_OBJECT
public:
    [[nodiscard]] OnboardingDemo& demo() const { return *demo_; }
    [[nodiscard]] QPushButton* nextButton() const { return next_; }
    // Ends the intro at once, as it looks when done.
    void finishIntro();

protected:
    struct Content {
        QString badge;
        // A small label above the title (the welcome page); none centres the text block.
        QString overline;
        QString title;
        QString description;
        OnboardingDemo* demo;
        QString buttonText;
        std::function<void()> next;
        int introMs;
        // How far below its place the demo starts, as a fraction of its height.
        double slideOffset;
    };
    explicit OnboardingIntroPage(Content content, QWidget* parent = nullptr);

    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeDemo();

    QWidget* textBlock_;
    QWidget* stage_;
    OnboardingDemo* demo_;
    QPushButton* next_;
    QVariantAnimation* intro_;
    double slideOffset_;
    double introValue_ = 0;
    bool introStarted_ = false;
};

class WelcomePage : public OnboardingIntroPage {
    Q_OBJECT
public:
    WelcomePage(const Localization& localization, const QString& badge, std::function<void()> next,
                QWidget* parent = nullptr);
};

class BulkPricingPage : public OnboardingIntroPage {
    Q_OBJECT
public:
    BulkPricingPage(const Localization& localization, const QString& badge, std::function<void()> next,
                    QWidget* parent = nullptr);
};

class PriceHistoryAnalysisPage : public OnboardingIntroPage {
    Q_OBJECT
public:
    PriceHistoryAnalysisPage(const Localization& localization, const QString& badge, std::function<void()> next,
                             QWidget* parent = nullptr);
};

}  // namespace ferrolin
