#pragma once

#include <memory>

#include "fakes/fake_software_updater.h"
#include "fakes/flaky_local_database.h"
#include "fakes/in_memory_secure_token_store.h"
#include "fakes/manual_sleeper.h"
#include "fakes/recording_error_logger.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "services/app_update_service.h"
#include "services/global_error_handler.h"
#include "state/app_scope.h"

namespace ferrolin::test {

// A credential store whose wipe can be made to fail, as a locked keychain does.
class WipeFailingSecureStore : public InMemorySecureTokenStore {
public:
    bool failWipe = false;

    [[nodiscard]] QCoro::Task<> wipeAll() override
    {
        if (failWipe) {
            throw StateError("The keychain is locked.");
        }
        co_await InMemorySecureTokenStore::wipeAll();
    }
};

// What the settings tab reads besides the preferences, in memory: a database, a credential
// store, and the update service over a fake updater, on a build without in-app updates unless
// the environment says otherwise. Give it to a scope that must outlive nothing of it.
struct SettingsServices {
    ~SettingsServices() { sleeper.advance(AppUpdateService::kCheckTimeout); }

    void give(AppScope::Overrides& overrides)
    {
        updates = std::make_shared<AppUpdateService>(updater, handler, clock, sleeper, environment);
        updates->initialize();
        overrides.database = database;
        overrides.secureStore = secureStore;
        overrides.appUpdateService = updates;
        overrides.errorLogger = std::shared_ptr<ErrorLogger>(std::shared_ptr<void>(), &logger);
    }

    std::shared_ptr<FlakyLocalDatabase> database = std::make_shared<FlakyLocalDatabase>();
    std::shared_ptr<WipeFailingSecureStore> secureStore = std::make_shared<WipeFailingSecureStore>();
    FakeSoftwareUpdater updater;
    RecordingErrorLogger logger;
    GlobalErrorHandler handler{logger};
    FixedClock clock{DateTime::utc(2026, 12, 14, 9, 30)};
    ManualSleeper sleeper;
    AppUpdateEnvironment environment{.version = "2.3.0", .buildNumber = "41"};
    std::shared_ptr<AppUpdateService> updates;
};

}  // namespace ferrolin::test
