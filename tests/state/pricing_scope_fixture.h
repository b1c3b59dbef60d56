#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "fakes/fake_apple_client.h"
#include "fakes/fake_google_client.h"
#include "fakes/fake_http_client.h"
#include "fakes/fake_platform_services.h"
#include "fakes/flaky_local_database.h"
#include "fakes/recording_error_logger.h"
#include "foundation/asset_bundle.h"
#include "foundation/clock.h"
#include "services/preferences_service.h"
#include "services/support/in_memory_key_value_store.h"
#include "services/support/sleeper.h"
#include "state/app_scope.h"

namespace ferrolin::test {

// The small ladder and index files of the pricing fixtures, with a count of the reads and
// assets that can be taken away.
class CountingAssetBundle : public AssetBundle {
public:
    [[nodiscard]] std::string loadString(const std::string& key) const override
    {
        ++loads;
        if (missing.contains(key)) {
            throw AssetError(key);
        }
        return files_.loadString(key);
    }

    std::set<std::string> missing;
    mutable int loads = 0;

private:
    DirectoryAssetBundle files_{FERROLIN_FIXTURES_DIR "/pricing"};
};

// A clock that counts its reads: the computation reads it once for each result.
class CountingClock : public Clock {
public:
    [[nodiscard]] DateTime now() const override
    {
        ++reads;
        return DateTime::utc(2025, 6, 1, 12);
    }
    mutable int reads = 0;
};

// A scope over fakes: in-memory database, fake store clients, the fixture assets, an exchange
// rate service that answers every request with USD rates, and a preferences store.
class PricingScopeTest : public ::testing::Test {
protected:
    AppScope::Overrides overrides()
    {
        AppScope::Overrides given;
        given.database = database;
        given.appleClient = apple;
        given.googleClient = google;
        given.assets = assets;
        given.preferencesService = preferences;
        given.httpClientFactory = [this] {
            auto http = std::make_unique<FakeHttpClient>();
            http->setHandler([this](const HttpRequest&) { return ratesAnswer(); });
            return http;
        };
        given.sleeper = std::make_shared<VirtualSleeper>();
        given.errorLogger = std::make_shared<RecordingErrorLogger>();
        given.clock = clock;
        given.clipboard = clipboard;
        given.urlOpener = urlOpener;
        given.filePicker = filePicker;
        given.saveFileDialog = saveFileDialog;
        // The fixture owns the store; the scope only borrows it.
        given.preferencesStore = std::shared_ptr<KeyValueStore>(std::shared_ptr<void>(), &preferenceStore);
        return given;
    }

    // The exchange-rate service's answer: the US dollar rates, or a 503 while ratesFail is set.
    HttpResponse ratesAnswer()
    {
        ++rateRequests;
        if (ratesFail) {
            return HttpResponse{.status = 503, .headers = {}, .body = "{}"};
        }
        return HttpResponse{.status = 200,
                            .headers = {},
                            .body
                            = R"({"result":"success","rates":{"CAD":1.35,"EUR":0.9,"GBP":0.8,"JPY":150,"TWD":32}})"};
    }

    std::shared_ptr<FlakyLocalDatabase> database = std::make_shared<FlakyLocalDatabase>();
    std::shared_ptr<FakeAppleClient> apple = std::make_shared<FakeAppleClient>();
    std::shared_ptr<FakeGoogleClient> google = std::make_shared<FakeGoogleClient>();
    std::shared_ptr<CountingAssetBundle> assets = std::make_shared<CountingAssetBundle>();
    std::shared_ptr<CountingClock> clock = std::make_shared<CountingClock>();
    InMemoryKeyValueStore preferenceStore;
    std::shared_ptr<PreferencesService> preferences = std::make_shared<PreferencesService>(preferenceStore);
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::shared_ptr<FakeUrlOpener> urlOpener = std::make_shared<FakeUrlOpener>();
    std::shared_ptr<FakeFilePicker> filePicker = std::make_shared<FakeFilePicker>();
    std::shared_ptr<FakeSaveFileDialog> saveFileDialog = std::make_shared<FakeSaveFileDialog>();
    int rateRequests = 0;
    bool ratesFail = false;
};

}  // namespace ferrolin::test
