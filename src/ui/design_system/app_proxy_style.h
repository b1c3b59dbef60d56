#pragma once

#include <QProxyStyle>

namespace ferrolin {

// Fusion with the kit's few changes: tooltips open after 500 ms of hovering, every check indicator
// (check boxes and checkable rows of item views) is the kit's check box, every drop-down arrow
// is the kit's chevron, as the searchable select draws it, every drop-down's list opens tall
// enough for all its items (up to the screen's height), and every text field starts on the reading
// side of its layout direction (alignToLayoutStart).
class AppProxyStyle : public QProxyStyle {
    Q_OBJECT
public:
    AppProxyStyle();

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

inline constexpr int kTooltipDelayMs = 500;

}  // namespace ferrolin
