#pragma once

#include <qcoro/qcorotask.h>

namespace ferrolin {

class Clock;
class ErrorLogger;
class KeyValueStore;

// The one informational report of an installation's first launch.
class AppLaunchLogger {
public:
    static constexpr const char* kHasLaunchedBeforeKey = "has_launched_before";
    static constexpr const char* kFirstLaunchTimestampKey = "first_launch_timestamp";

    // On the first launch: marks the launch in the store, then sends "New user launched the app
    // for the first time" with the user id, the local launch time and the device and location
    // block. A failure of the report is only logged locally ("Main"); a failure to read or
    // write the two launch keys reaches the caller. The arguments must outlive the task.
    [[nodiscard]] static QCoro::Task<> logAppLaunch(KeyValueStore& store, ErrorLogger& logger, const Clock& clock);
};

}  // namespace ferrolin
