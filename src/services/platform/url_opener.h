#pragma once

#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

namespace ferrolin {

// Whether a link may leave the application: only web pages and mail links, so a URL from the
// stores or the user's data never opens a local file or starts a program through its scheme.
[[nodiscard]] bool isLaunchableUrl(std::string_view url);

// Opens links in the user's external applications (browser, mail program).
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // False for a link that is not launchable or that no application on this system takes.
    [[nodiscard]] virtual QCoro::Task<bool> canOpen(std::string url) = 0;
    // False when the link was refused or the system could not open it.
    [[nodiscard]] virtual QCoro::Task<bool> open(std::string url) = 0;
};

}  // namespace ferrolin
