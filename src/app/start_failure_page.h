#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <optional>

#include "utils/localization_keys.h"

class QWidget;

namespace ferrolin {

class Localization;

// The text that tells the user why start-up failed, for failures the user can act on (the
// database's disk is full, its folder may not be written, its file is damaged or of a later
// version; the data folder's lock could not be taken, or is held by a copy that does not answer);
// none for any other failure.
[[nodiscard]] std::optional<LocalizationKeys> startFailureReason(const std::exception_ptr& failure);

// What the page's buttons do; by default the system's file manager and the application's end.
struct StartFailureActions {
    std::function<void(const QString& folder)> openFolder{};
    std::function<void()> quit{};
};

// What the window shows when start-up ended before the interface: that the application could not
// start and, where startFailureReason knows it, why. A failure of the data (a reason is known)
// also names the data folder and offers to open it; every page offers to quit.
[[nodiscard]] QWidget* startFailurePage(const Localization& localization, const std::exception_ptr& failure,
                                        const QString& dataFolder = {}, StartFailureActions actions = {});

}  // namespace ferrolin
