/*
 * Maps each status tone onto a pair of colour tokens (foreground and fill) and onto a banner icon
 * role; both functions are pure lookups over the five tones.
 */
#include "ui/design_system/app_status_tone.h"

#include "ui/design_system/app_color_tokens.h"

namespace ferrolin {

AppToneColors toneColors(AppStatusTone tone, const AppColorTokens& tokens)
{
    switch (tone) {
    case AppStatusTone::neutral:
        return {tokens.mutedForeground, tokens.surfaceSubtle};
    case AppStatusTone::info:
        return {tokens.info, tokens.infoSurface};
    case AppStatusTone::success:
        return {tokens.success, tokens.successSurface};
    case AppStatusTone::warning:
        return {tokens.warning, tokens.warningSurface};
    case AppStatusTone::destructive:
        return {tokens.destructive, tokens.destructiveSurface};
    }
    // Reached only for a value outside the five enumerators, which then falls back to the neutral
    // pair.
    return {tokens.mutedForeground, tokens.surfaceSubtle};
}

AppIconRole toneIcon(AppStatusTone tone)
{
    switch (tone) {
    case AppStatusTone::success:
        return AppIconRole::success;
    case AppStatusTone::warning:
        return AppIconRole::warning;
    case AppStatusTone::destructive:
        return AppIconRole::error;
    case AppStatusTone::neutral:
    case AppStatusTone::info:
        break;
    }
    return AppIconRole::info;
}

}  // namespace ferrolin
