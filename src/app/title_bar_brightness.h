#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "app/app_host.h"
#include "ui/design_system/app_theme_data.h"

namespace ferrolin {

inline constexpr const char* kTitleBarAppearanceChannel = "app/title_bar_appearance";
inline constexpr const char* kSetTitleBarBrightnessMethod = "setTitleBarBrightness";

// Tells the host program whether the window's title bar should look dark or light. Sends only
// when the brightness differs from the last one sent (the first is always sent). The value is
// recorded before the call, so a call the program refuses or does not handle is not retried
// until the brightness changes; those answers are not faults.
class TitleBarBrightnessSender {
public:
    // Sends (method, argument) on the title-bar channel.
    using Send = std::function<HostAnswer(const QString& method, const QString& argument)>;

    explicit TitleBarBrightnessSender(Send send)
        : send_(std::move(send))
    { }

    void update(AppBrightness brightness);
    [[nodiscard]] std::optional<AppBrightness> lastSent() const { return lastSent_; }

private:
    Send send_;
    std::optional<AppBrightness> lastSent_;
};

}  // namespace ferrolin
