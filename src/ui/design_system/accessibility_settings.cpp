#include "ui/design_system/accessibility_settings.h"

#include <QtGlobal>

namespace ferrolin {
namespace {

// "FERROLIN_REDUCE_MOTION=1" asks for reduced motion from the start.
bool& reduceMotionFlag()
{
    static bool flag = qEnvironmentVariableIntValue("FERROLIN_REDUCE_MOTION") != 0;
    return flag;
}

}  // namespace

bool AccessibilitySettings::reduceMotion()
{
    return reduceMotionFlag();
}

void AccessibilitySettings::setReduceMotion(bool reduce)
{
    reduceMotionFlag() = reduce;
}

}  // namespace ferrolin
