#pragma once

#include <exception>
#include <optional>

#include "utils/localization_keys.h"

class QWidget;

namespace ferrolin {

class Localization;

// The text that tells the user why start-up failed, for failures the user can act on (the
// database's disk is full, its folder may not be written, its file is damaged or of a later
// version); none for any other failure.
[[nodiscard]] std::optional<LocalizationKeys> startFailureReason(const std::exception_ptr& failure);

// What the window shows when start-up ended before the interface: that the application could not
// start and, where startFailureReason knows it, why.
[[nodiscard]] QWidget* startFailurePage(const Localization& localization, const std::exception_ptr& failure);

}  // namespace ferrolin
