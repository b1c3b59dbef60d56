#pragma once

#include <QString>

#include "logic/change_history/write_outcome.h"
#include "ui/design_system/app_icon.h"
#include "ui/design_system/app_status_tone.h"

class QWidget;

namespace ferrolin {

class Localization;

// How a write's outcome looks wherever it is shown: the kit's tone and icon of its words' tone.
[[nodiscard]] AppStatusTone appTone(WriteOutcomeTone tone);
[[nodiscard]] AppIconRole appToneIcon(WriteOutcomeTone tone);

// The banner of an outcome that is not a plain success: its sentence and what follows it. Null
// for a write the store took whole without anything to note, and for one still running.
[[nodiscard]] QWidget* writeOutcomeBanner(const WriteOutcomeWords& words, const Localization& localization);

// A line's words as one text in the current language.
[[nodiscard]] QString writeLineLabel(const WriteLineWords& words, const Localization& localization);

}  // namespace ferrolin
