#pragma once

namespace ferrolin {

// The size class of the width a component is given (not of the window).
enum class AppWindowClass { compact, medium, expanded, wide };

inline constexpr int kMediumBreakpoint = 600;
inline constexpr int kExpandedBreakpoint = 1024;
inline constexpr int kWideBreakpoint = 1280;

// A width exactly on a breakpoint belongs to the larger class.
[[nodiscard]] constexpr AppWindowClass windowClassFor(int width)
{
    if (width < kMediumBreakpoint) {
        return AppWindowClass::compact;
    }
    if (width < kExpandedBreakpoint) {
        return AppWindowClass::medium;
    }
    if (width < kWideBreakpoint) {
        return AppWindowClass::expanded;
    }
    return AppWindowClass::wide;
}

}  // namespace ferrolin
