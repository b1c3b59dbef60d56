#pragma once

namespace ferrolin {

// What the platform asks of animations. Qt has no reduced-motion query of its own, so this is
// the one place that answers; tests and a user's override set it.
class AccessibilitySettings {
public:
    [[nodiscard]] static bool reduceMotion();
    static void setReduceMotion(bool reduce);
};

}  // namespace ferrolin
