#pragma once

#include <QColor>
#include <QWidget>

namespace ferrolin {

// The price-history line drawing itself: the grid, the area under the drawn part, the line and
// the marker at its end, for chart progress c. Repaints only when c or a colour changes.
class HistoryChartPainter : public QWidget {
    Q_OBJECT
public:
    struct Colors {
        QColor line;
        QColor area;
        QColor grid;
        QColor ring;
        bool operator==(const Colors&) const = default;
    };

    explicit HistoryChartPainter(QWidget* parent = nullptr);

    void setState(double chartProgress, const Colors& colors);
    [[nodiscard]] double chartProgress() const { return progress_; }
    // Repaints asked for so far; a state equal to the last one asks for none.
    [[nodiscard]] int repaintRequests() const { return repaints_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double progress_ = -1;
    Colors colors_;
    int repaints_ = 0;
};

}  // namespace ferrolin
