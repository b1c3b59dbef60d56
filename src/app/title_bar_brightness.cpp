#include "app/title_bar_brightness.h"

namespace ferrolin {

void TitleBarBrightnessSender::update(AppBrightness brightness)
{
    if (lastSent_ == brightness) {
        return;
    }
    lastSent_ = brightness;
    if (!send_) {
        return;
    }
    // An error or a missing handler leaves the title bar as it is: the window still works.
    (void)send_(QString::fromLatin1(kSetTitleBarBrightnessMethod),
                brightness == AppBrightness::dark ? QStringLiteral("dark") : QStringLiteral("light"));
}

}  // namespace ferrolin
