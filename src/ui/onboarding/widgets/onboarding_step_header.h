#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace ferrolin {

// The row above every onboarding page: the step badge ("2 / 4") and, when both a label and an
// action are given, a ghost button that skips the rest of the flow.
class OnboardingStepHeader : public QWidget {
    Q_OBJECT
public:
    OnboardingStepHeader(const QString& badge, const QString& skipLabel = {}, std::function<void()> skip = {},
                         QWidget* parent = nullptr);

    [[nodiscard]] QString badgeText() const;
    // Null when the page offers no skip.
    [[nodiscard]] QPushButton* skipButton() const { return skip_; }

private:
    QLabel* badge_;
    QPushButton* skip_ = nullptr;
};

}  // namespace ferrolin
