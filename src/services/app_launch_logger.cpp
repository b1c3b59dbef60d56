#include "services/app_launch_logger.h"

#include <exception>
#include <optional>
#include <string>

#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/log.h"
#include "services/support/error_logger.h"
#include "services/support/key_value_store.h"
#include "services/support/user_id.h"

namespace ferrolin {

QCoro::Task<> AppLaunchLogger::logAppLaunch(KeyValueStore& store, ErrorLogger& logger, const Clock& clock)
{
    if (store.getBool(kHasLaunchedBeforeKey).value_or(false)) {
        co_return;
    }
    store.setBool(kHasLaunchedBeforeKey, true);
    // Local time without a zone designator.
    const std::string timestamp = clock.now().toLocal().toIso8601String();
    store.setString(kFirstLaunchTimestampKey, timestamp);

    std::optional<std::string> userId;
    try {
        userId = getUserId(store, clock);
    } catch (...) {
        logError("Main", "Failed to log app first launch: " + errorText(std::current_exception()));
        co_return;
    }
    // Built outside the co_await: GCC 12 miscompiles a braced list inside one.
    ErrorDetails details{{"user_id", *userId}, {"timestamp", timestamp}, {"platform", "mobile"}};
    // The logger never fails; its report runs on its own.
    co_await logger.logInfo("New user launched the app for the first time", std::move(details), "App First Launch",
                            true);
}

}  // namespace ferrolin
