#pragma once

#include <QColor>
#include <chrono>

#include "ui/design_system/app_color_tokens.h"

namespace ferrolin {

enum class ToastKind { error, warning, success, info };

// How long a toast of each kind stays: errors longer, so that they can be read.
[[nodiscard]] constexpr std::chrono::milliseconds toastDuration(ToastKind kind)
{
    return kind == ToastKind::error ? std::chrono::seconds(4) : std::chrono::seconds(3);
}

[[nodiscard]] constexpr QColor toastFill(ToastKind kind)
{
    switch (kind) {
    case ToastKind::error:
        return kToastColors.error;
    case ToastKind::warning:
        return kToastColors.warning;
    case ToastKind::success:
        return kToastColors.success;
    case ToastKind::info:
        return kToastColors.info;
    }
    return kToastColors.info;
}

}  // namespace ferrolin
