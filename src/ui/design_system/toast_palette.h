#pragma once

#include <array>
#include <chrono>
#include <string_view>

namespace ferrolin {

enum class ToastKind { error, warning, success, info };

// How each kind of toast looks and how long it stays. Colours are "#RRGGBB" texts; the one
// table keeps them out of the widgets until the design tokens take them over.
struct ToastStyle {
    ToastKind kind;
    std::string_view background;
    std::string_view foreground;  // icon and text
    std::chrono::milliseconds duration;
};

inline constexpr std::array<ToastStyle, 4> kToastStyles{{
    {ToastKind::error, "#D32F2F", "#FFFFFF", std::chrono::seconds(4)},
    {ToastKind::warning, "#F57C00", "#FFFFFF", std::chrono::seconds(3)},
    {ToastKind::success, "#388E3C", "#FFFFFF", std::chrono::seconds(3)},
    {ToastKind::info, "#1976D2", "#FFFFFF", std::chrono::seconds(3)},
}};

[[nodiscard]] constexpr const ToastStyle& toastStyle(ToastKind kind)
{
    for (const ToastStyle& style : kToastStyles) {
        if (style.kind == kind) {
            return style;
        }
    }
    return kToastStyles.front();
}

}  // namespace ferrolin
