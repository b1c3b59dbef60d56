#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "fakes/failing_key_value_store.h"
#include "fakes/fake_apple_client.h"
#include "models/app_connection.h"
#include "services/preferences_service.h"
#include "state/app_scope.h"
#include "state/settings/settings_services.h"
#include "support/offline_pricing.h"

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
            // The root view over this scope shows the home shell's other tabs, offline.
            giveOfflineWorkspace(overrides);
            services.give(overrides);
            overrides.appleClient = apple;
            overrides.ladderFolder = ladderFolder;
            if (assets) {
                overrides.assets = assets;
            }
            overrides.preferencesService = preferencesService;
            overrides.preferencesStore = std::shared_ptr<KeyValueStore>(std::shared_ptr<void>(), &store);
            scope_ = std::make_unique<AppScope>(std::move(overrides));
        }
        return *scope_;
    }

    // Local data of every kind the clearing removes: the onboarding flag, the language, the
    // user id and a credential record in the preferences store, a credential, and `accounts`
    // store connections.
    void seedLocalData(int accounts)
    {
        store.setBool("has_completed_onboarding", true);
        store.setString("language", "de-DE");
        store.setString("user_id", "user-1");
        store.setString("secure_store.connection.apple.a.key_id", "sealed");
        secureStore->put("connection.apple.a.key_id", "KEY123");
        for (int index = 0; index < accounts; ++index) {
            const std::string id = "account-" + std::to_string(index);
            database->upsertConnection({.id = id,
                                        .platform = StorePlatform::apple,
                                        .label = id,
                                        .createdAt = DateTime::utc(2025, 1, 1),
                                        .connected = true,
                                        .accountIdentifier = std::nullopt,
                                        .isPrimary = false});
        }
    }

    FailingKeyValueStore store;
    std::shared_ptr<PreferencesService> preferencesService = std::make_shared<PreferencesService>(store);
    SettingsServices services;
    std::shared_ptr<FlakyLocalDatabase>& database = services.database;
    std::shared_ptr<WipeFailingSecureStore>& secureStore = services.secureStore;
    FakeSoftwareUpdater& updater = services.updater;
    FixedClock& clock = services.clock;
    ManualSleeper& sleeper = services.sleeper;
    AppUpdateEnvironment& environment = services.environment;
    // The App Store client that price points are read through, the folder they are kept in (none:
    // only the shipped ones are used) and the assets (default: the application's own).
    std::shared_ptr<FakeAppleClient> apple = std::make_shared<FakeAppleClient>();
    std::optional<std::filesystem::path> ladderFolder;
    std::shared_ptr<const AssetBundle> assets;
    std::unique_ptr<AppScope> scope_;
};

}  // namespace ferrolin::test
