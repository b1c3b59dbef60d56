#pragma once

#include <QWidget>

namespace ferrolin {

// The onboarding pages' backdrop: the theme's page background behind the content.
class PremiumBackground : public QWidget {
    Q_OBJECT
public:
    explicit PremiumBackground(QWidget* content, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace ferrolin
