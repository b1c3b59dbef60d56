#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "fakes/failing_key_value_store.h"
#include "services/preferences_service.h"
#include "state/app_scope.h"
#include "state/settings/settings_services.h"

namespace ferrolin::test {

// What the settings read, in memory: one preferences store (also the settings' own store, as in
// the application) and the settings' other services.
class SettingsScopeFixture : public ::testing::Test {
protected:
    void SetUp() override { preferencesService->initialize(); }
    ~SettingsScopeFixture() override { scope_.reset(); }

    AppScope& scope()
    {
        if (!scope_) {
            AppScope::Overrides overrides;
            services.give(overrides);
            overrides.preferencesService = preferencesService;
            overrides.preferencesStore = std::shared_ptr<KeyValueStore>(std::shared_ptr<void>(), &store);
            scope_ = std::make_unique<AppScope>(std::move(overrides));
        }
        return *scope_;
    }

    FailingKeyValueStore store;
    std::shared_ptr<PreferencesService> preferencesService = std::make_shared<PreferencesService>(store);
    SettingsServices services;
    std::shared_ptr<FlakyLocalDatabase>& database = services.database;
    std::shared_ptr<WipeFailingSecureStore>& secureStore = services.secureStore;
    FakeSoftwareUpdater& updater = services.updater;
    FixedClock& clock = services.clock;
    ManualSleeper& sleeper = services.sleeper;
    std::unique_ptr<AppScope> scope_;
};

}  // namespace ferrolin::test
