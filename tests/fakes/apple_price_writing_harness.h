#pragma once

#include "fakes/apple_client_harness.h"
#include "fakes/memory_asset_bundle.h"
#include "fakes/recording_quentra_service.h"
#include "services/apple/app_store_connect_client.h"

namespace ferrolin {

// The harness of the App Store Connect client with a second client that also writes prices:
// its built-in subscription price points come from `assets` and its usage events are recorded.
// Both clients share the fake server, the sleeper, the token store and the clock.
struct ApplePriceWritingHarness : AppleClientHarness {
    MemoryAssetBundle assets;
    RecordingQuentraService quentra;
    AppStoreConnectClient writingClient{tokenStore, server,      clientSleeper, errorLogger,
                                        clock,      localAssets, assets,        quentra};
};

}  // namespace ferrolin
