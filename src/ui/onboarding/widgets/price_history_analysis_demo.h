#pragma once

#include "ui/onboarding/widgets/onboarding_demo.h"

namespace ferrolin {

class HistoryChartPainter;

// A price-history line drawing itself, two metrics and an insight, on a 4.8 s loop.
class PriceHistoryAnalysisDemo : public OnboardingDemo {
    Q_OBJECT
public:
    explicit PriceHistoryAnalysisDemo(const Localization& localization, QWidget* parent = nullptr);

    [[nodiscard]] QStringList visibleKeys() const override;
    [[nodiscard]] HistoryChartPainter& chart() const { return *chart_; }
    // The sample's growth and change count as the user's locale writes numbers.
    [[nodiscard]] QString growthText() const;
    [[nodiscard]] QString changeCountText() const;
    [[nodiscard]] QSize sizeHint() const override { return {420, 340}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return {260, 280}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void timeChanged() override;

private:
    struct Layout {
        QRectF card;
        QRectF header;
        QRectF chartPanel;
        QRectF metrics;
        QRectF insight;
    };
    [[nodiscard]] Layout layout() const;
    void syncChart();

    HistoryChartPainter* chart_;
};

}  // namespace ferrolin
