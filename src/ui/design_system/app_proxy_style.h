#pragma once

#include <QProxyStyle>

namespace ferrolin {

// Fusion with the kit's few behaviour changes: tooltips open after 500 ms of hovering.
class AppProxyStyle : public QProxyStyle {
    Q_OBJECT
public:
    AppProxyStyle();

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

inline constexpr int kTooltipDelayMs = 500;

}  // namespace ferrolin
