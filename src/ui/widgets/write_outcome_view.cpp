/*
 * Maps a write outcome's tone to the design kit's status tone and icon, and turns the outcome's
 * words into a banner widget or one line of text in the current language, translated through the
 * localization's message translator.
 */
#include "ui/widgets/write_outcome_view.h"

#include "ui/design_system/app_feedback.h"
#include "utils/localization.h"

namespace ferrolin {

// An error maps to destructive; info, and any value the switch does not name, falls through to
// info.
AppStatusTone appTone(WriteOutcomeTone tone)
{
    switch (tone) {
    case WriteOutcomeTone::success:
        return AppStatusTone::success;
    case WriteOutcomeTone::warning:
        return AppStatusTone::warning;
    case WriteOutcomeTone::error:
        return AppStatusTone::destructive;
    case WriteOutcomeTone::info:
        break;
    }
    return AppStatusTone::info;
}

AppIconRole appToneIcon(WriteOutcomeTone tone)
{
    switch (tone) {
    case WriteOutcomeTone::success:
        return AppIconRole::success;
    case WriteOutcomeTone::warning:
        return AppIconRole::warning;
    case WriteOutcomeTone::error:
        return AppIconRole::error;
    case WriteOutcomeTone::info:
        break;
    }
    return AppIconRole::info;
}

QWidget* writeOutcomeBanner(const WriteOutcomeWords& words, const Localization& localization)
{
    // A write the store took whole, or one still running, has nothing more to say than its badge.
    if (words.details.empty() && (words.tone == WriteOutcomeTone::success || words.tone == WriteOutcomeTone::info)) {
        return nullptr;
    }
    // The title goes through trText and the details through writeOutcomeDetailText with the
    // message translator, so both follow the current locale.
    auto* banner = new AppInlineBanner(
        localization.trText(words.title),
        QString::fromStdString(writeOutcomeDetailText(words, localization.messageTranslator())), appTone(words.tone));
    // The fixed object name lets other code find the banner with findChild.
    banner->setObjectName(QStringLiteral("writeOutcomeBanner"));
    return banner;
}

QString writeLineLabel(const WriteLineWords& words, const Localization& localization)
{
    return QString::fromStdString(writeLineText(words, localization.messageTranslator()));
}

}  // namespace ferrolin
