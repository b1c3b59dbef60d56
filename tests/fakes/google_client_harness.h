#pragma once

#include <string>

#include "data/local_assets/local_asset_repository.h"
#include "fakes/fake_google_play.h"
#include "fakes/in_memory_secure_token_store.h"
#include "fakes/memory_asset_bundle.h"
#include "fakes/recording_error_logger.h"
#include "fakes/recording_quentra_service.h"
#include "fakes/test_rsa_key.h"
#include "foundation/clock.h"
#include "foundation/date_time.h"
#include "foundation/json.h"
#include "services/google/google_play_client.h"
#include "services/security/secure_token_store.h"
#include "services/support/sleeper.h"

namespace ferrolin {

// A GooglePlayClient wired to the fake Google server on test hosts, in virtual time, with one
// service account that the server knows. Tests of the client's operations build on it.
struct GoogleClientHarness {
    static constexpr const char* kClientEmail = "pricing@ferrolin-test.iam.gserviceaccount.com";
    static constexpr const char* kProjectId = "ferrolin-test";

    // RSA key generation is slow; one key serves every test of the process.
    [[nodiscard]] static const TestRsaKey& key()
    {
        static const TestRsaKey shared = TestRsaKey::generate();
        return shared;
    }
    [[nodiscard]] static GoogleApiEndpoints testEndpoints()
    {
        return GoogleApiEndpoints{.tokenUrl = "https://oauth2.test/token",
                                  .androidPublisherBaseUrl = "https://androidpublisher.test",
                                  .reportingBaseUrl = "https://playdeveloperreporting.test",
                                  .playStoreWebBaseUrl = "https://play.test"};
    }
    // A key file as Google issues it, for the registered account unless told otherwise.
    [[nodiscard]] static Json keyFile(const std::string& privateKeyPem = key().privatePem)
    {
        return Json{{"type", "service_account"},
                    {"project_id", kProjectId},
                    {"private_key_id", "0123456789abcdef0123456789abcdef01234567"},
                    {"private_key", privateKeyPem},
                    {"client_email", kClientEmail},
                    {"client_id", "104857600000000000001"},
                    {"auth_uri", "https://accounts.google.com/o/oauth2/auth"},
                    {"token_uri", "https://oauth2.googleapis.com/token"},
                    {"universe_domain", "googleapis.com"}};
    }
    [[nodiscard]] static std::string keyFileText() { return keyFile().dump(2); }

    FixedClock clock{DateTime::utc(2026, 3, 1, 12)};
    FakeGooglePlay server{clock, testEndpoints()};
    RecordingErrorLogger errorLogger;
    InMemorySecureTokenStore tokenStore;
    MemoryAssetBundle assets;
    LocalAssetRepository assetRepository{assets};
    RecordingQuentraService quentra;
    VirtualSleeper sleeper;
    GooglePlayClient client{tokenStore, assetRepository, server, errorLogger, clock, sleeper, quentra, testEndpoints()};

    GoogleClientHarness() { server.addServiceAccount(kClientEmail, key().publicPem); }

    // Saves the key file as the connection's own value.
    void storeConnectionKeyFile(const std::string& connectionId, const std::string& text = keyFileText())
    {
        tokenStore.put(
            SecureTokenStore::connectionTokenKey(connectionId, "service_account_json", StorePlatform::google), text);
    }
};

}  // namespace ferrolin
