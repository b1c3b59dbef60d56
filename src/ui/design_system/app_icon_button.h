#pragma once

#include <QToolButton>
#include <functional>

#include "ui/design_system/app_icon.h"

namespace ferrolin {

// The kit's icon action: a 44 by 44 ghost button with an 18 px icon. The tooltip opens after
// 500 ms and is also the accessible name, so callers pass the translated text. Without an
// action the button is disabled but still shows its tooltip.
class AppIconButton : public QToolButton {
    Q_OBJECT
public:
    AppIconButton(AppIconRole icon, const QString& tooltip, std::function<void()> onPressed = {},
                  QWidget* parent = nullptr);

    void setOnPressed(std::function<void()> onPressed);

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    AppIconRole role_;
    std::function<void()> onPressed_;
};

}  // namespace ferrolin
