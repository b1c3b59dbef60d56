#pragma once

#include <memory>

#include "ui/design_system/app_theme_data.h"

namespace ferrolin {

// The brightness the operating system asks for, read when the theme follows the system. Qt 6.4
// has no colour-scheme query of its own.
class SystemAppearance {
public:
    virtual ~SystemAppearance() = default;
    [[nodiscard]] virtual AppBrightness brightness() const = 0;
};

// "FERROLIN_APPEARANCE" set to "dark" or "light" decides (tests and a user's override); otherwise
// the platform's own palette, read before the application replaces it, is taken as the hint:
// a dark window colour means a dark appearance.
[[nodiscard]] std::unique_ptr<SystemAppearance> createSystemAppearance();

// An appearance that always answers `brightness`.
[[nodiscard]] std::unique_ptr<SystemAppearance> fixedSystemAppearance(AppBrightness brightness);

}  // namespace ferrolin
