#pragma once

#include <optional>

#include "foundation/date_time.h"
#include "logic/pricing_editor/editor_rules_model.h"

// The calendar bounds of the introductory offer's start and end date pickers.

namespace ferrolin {

enum class IntroOfferDateField { start, end };

// From today in US Pacific time, as App Store Connect counts days, to 1 January two years on.
// The picker opens on the date being changed (the day its own fields name); the end picker falls
// back to the start date; either falls back to today. An offer date already behind today opens on
// today. "today" is the caller's clock, never the system's.
[[nodiscard]] StartDateBounds introOfferDateBounds(const DateTime& today, IntroOfferDateField field,
                                                   const std::optional<DateTime>& startDate,
                                                   const std::optional<DateTime>& endDate);

}  // namespace ferrolin
