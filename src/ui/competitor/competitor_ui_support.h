#pragma once

#include <QString>
#include <map>
#include <string>

#include "models/user_text.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_typography.h"
#include "utils/localization.h"

class QVBoxLayout;

// What the competitor pages share: texts from the dotted keys the rules hand over, the muted
// caption role, and emptying a column before it is built again.

namespace ferrolin {

[[nodiscard]] inline QString competitorText(const Localization& localization, const std::string& key,
                                            const std::map<std::string, std::string>& args = {})
{
    return localization.trText(UserText{.key = key, .args = args});
}

[[nodiscard]] inline AppTextRole competitorCaptionRole()
{
    return {.style = &AppTypography::caption, .color = tokenColor(&AppColorTokens::mutedForeground)};
}

// Takes every item out of the column; their widgets leave the page at once and are deleted
// later, as a button among them may be what led here.
void clearCompetitorColumn(QVBoxLayout* layout);

}  // namespace ferrolin
