/*
 * Decides whether a URL may be launched by parsing it in strict mode and accepting only an http,
 * https or mailto scheme, in any letter case.
 */
#include "services/platform/url_opener.h"

#include <QString>
#include <QUrl>

namespace ferrolin {

bool isLaunchableUrl(std::string_view url)
{
    const QUrl parsed(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())), QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == u"https" || scheme == u"http" || scheme == u"mailto");
}

}  // namespace ferrolin
