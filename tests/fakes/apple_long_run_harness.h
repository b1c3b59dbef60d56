#pragma once

#include "data/local_assets/local_asset_repository.h"
#include "fakes/apple_client_harness.h"
#include "fakes/clock_moving_sleeper.h"
#include "fakes/fake_app_store_connect.h"
#include "fakes/in_memory_secure_token_store.h"
#include "fakes/memory_asset_bundle.h"
#include "fakes/recording_error_logger.h"
#include "fakes/recording_quentra_service.h"
#include "fakes/test_ec_key.h"
#include "foundation/clock.h"

namespace ferrolin {

// What an AppStoreConnectClient for a long run needs, without the client: its waits and the
// server's slow answers move the clock that the fake server also reads, so that a slow store
// makes an operation outlive its tokens as it does against App Store Connect. The server knows the harness's key, which is
// stored as the credentials of `connectionId`.
struct AppleLongRunHarness {
    FixedClock clock{DateTime::utc(2026, 3, 1, 12)};
    ClockMovingSleeper clientSleeper{clock};
    ClockMovingSleeper serverSleeper{clock};
    FakeAppStoreConnect server{serverSleeper};
    RecordingErrorLogger errorLogger;
    InMemorySecureTokenStore tokenStore;
    TestEcKey key = TestEcKey::generateP256();
    MemoryAssetBundle assets;
    LocalAssetRepository localAssets{assets};
    RecordingQuentraService quentra;

    explicit AppleLongRunHarness(const std::string& connectionId)
    {
        server.addApiKey(AppleClientHarness::kKeyId, AppleClientHarness::kIssuerId, key.publicPem);
        server.setClock(clock);
        test::storeAppleCredentials(tokenStore, connectionId, AppleClientHarness::kKeyId, AppleClientHarness::kIssuerId,
                                    key);
    }
};

}  // namespace ferrolin
