#include "services/google/google_store_page.h"

#include <QRegularExpression>
#include <QString>

#include "foundation/text.h"

namespace ferrolin {
namespace {

QString qText(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

std::optional<std::string> storePageMetaContent(std::string_view html, std::string_view property)
{
    // PCRE reads a long attribute without recursing per character, which std::regex does until
    // the stack runs out on a large page.
    const QRegularExpression tag(QStringLiteral("<meta\\s+property=\"%1\"\\s+content=\"([^\"]*)\"")
                                     .arg(QRegularExpression::escape(qText(property))),
                                 QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = tag.match(qText(html));
    if (!match.hasMatch() || match.capturedLength(1) == 0) {
        return std::nullopt;
    }
    return match.captured(1).toStdString();
}

std::string storePageDisplayName(std::string_view rawTitle, std::string_view packageName)
{
    const std::string name = removeGooglePlayTitleSuffix(trim(decodeHtmlEntities(rawTitle)));
    return name.empty() ? std::string(packageName) : name;
}

}  // namespace ferrolin
