#pragma once

#include <string>

#include "data/local_assets/local_asset_repository.h"
#include "fakes/fake_app_store_connect.h"
#include "fakes/in_memory_secure_token_store.h"
#include "fakes/memory_asset_bundle.h"
#include "fakes/recording_error_logger.h"
#include "fakes/test_ec_key.h"
#include "foundation/clock.h"
#include "foundation/date_time.h"
#include "models/pricing_entity.h"
#include "services/apple/app_store_connect_client.h"
#include "services/support/sleeper.h"

namespace ferrolin {
namespace test {

// Two small price-point ladders (GBR, USA) as the catalogue's and the price reads' assets.
inline void putAppleTestLadders(MemoryAssetBundle& assets)
{
    // Listed out of price order, as nothing in the asset promises an order.
    const std::string ladder
        = R"({"territories":[)"
          R"({"countryCode":"GBR","countryName":"United Kingdom","currencyCode":"GBP",)"
          R"("points":[{"id":"gbr-1","customerPrice":0.99}]},)"
          R"({"countryCode":"USA","countryName":"United States","currencyCode":"USD",)"
          R"("points":[{"id":"usa-2","customerPrice":1.99},{"id":"usa-1","customerPrice":0.99}]}]})";
    assets.put(LocalAssetRepository::kSubscriptionLadderAsset, ladder);
    assets.put(LocalAssetRepository::kNonRenewingLadderAsset, ladder);
}

// Saves the key as the connection's own credentials.
inline void storeAppleCredentials(InMemorySecureTokenStore& tokenStore, const std::string& connectionId,
                                  const std::string& keyId, const std::string& issuerId, const TestEcKey& key)
{
    tokenStore.put(SecureTokenStore::connectionTokenKey(connectionId, "key_id", StorePlatform::apple), keyId);
    tokenStore.put(SecureTokenStore::connectionTokenKey(connectionId, "issuer_id", StorePlatform::apple), issuerId);
    tokenStore.put(SecureTokenStore::connectionTokenKey(connectionId, "private_key", StorePlatform::apple),
                   key.privatePem);
}

}  // namespace test

// An AppStoreConnectClient wired to the fake App Store Connect server, in virtual time, with one API key
// that the server knows. Tests of the client's operations build on it.
struct AppleClientHarness {
    static constexpr const char* kKeyId = "2X9R4HXF34";
    static constexpr const char* kIssuerId = "57246542-96fe-1a63-e053-0824d011072a";

    VirtualSleeper clientSleeper;
    VirtualSleeper serverSleeper;
    FakeAppStoreConnect server{serverSleeper};
    RecordingErrorLogger errorLogger;
    InMemorySecureTokenStore tokenStore;
    FixedClock clock{DateTime::utc(2026, 3, 1, 12)};
    TestEcKey key = TestEcKey::generateP256();
    // The price-point ladders of the client's catalogue and price reads (replace them with put()
    // before the first read).
    MemoryAssetBundle ladderAssets;
    LocalAssetRepository localAssets{ladderAssets};
    AppStoreConnectClient client{tokenStore, server, clientSleeper, errorLogger, clock, localAssets};

    AppleClientHarness()
    {
        test::putAppleTestLadders(ladderAssets);
        server.addApiKey(kKeyId, kIssuerId, key.publicPem);
        server.setClock(clock);
    }

    // A token of the registered key, signed now.
    [[nodiscard]] std::string token() const { return client.generateJwt(kIssuerId, kKeyId, key.privatePem); }
    [[nodiscard]] AppleTransport& transport() { return client.transport(); }

    // Saves the registered key as the connection's own credentials.
    void storeConnectionCredentials(const std::string& connectionId)
    {
        test::storeAppleCredentials(tokenStore, connectionId, kKeyId, kIssuerId, key);
    }
};

namespace test {

// An Apple product of the connection whose resource id is `resourceId`, the third part of its
// id ("com.example.app|<type>|<resource id>"); an empty one leaves the product without ids.
[[nodiscard]] inline PricingEntity appleProduct(EntityType type, const std::string& resourceId,
                                                const std::string& connectionId)
{
    PricingEntity entity;
    entity.id = "com.example.app|" + std::string(name(type)) + "|" + resourceId;
    entity.name = "Product";
    entity.type = type;
    entity.platform = StorePlatform::apple;
    if (!resourceId.empty()) {
        entity.storeResourceId = resourceId;
    }
    entity.connectionId = connectionId;
    return entity;
}

}  // namespace test
}  // namespace ferrolin
