#pragma once

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "data/local_assets/asset_formats.h"
#include "data/local_assets/local_asset_repository.h"
#include "foundation/asset_bundle.h"
#include "foundation/date_time.h"
#include "models/app_connection.h"
#include "models/ladder_values.h"
#include "services/support/qt_resource_asset_bundle.h"

namespace ferrolin::test {

// The pricing fixtures with the App Store ladders the application ships, which hold the United
// States alone: the pages as they are before any account has been read.
class ShippedLaddersBundle : public AssetBundle {
public:
    explicit ShippedLaddersBundle(std::shared_ptr<const AssetBundle> rest)
        : rest_(std::move(rest))
    { }

    [[nodiscard]] std::string loadString(const std::string& key) const override
    {
        static const std::set<std::string> ladders{LocalAssetRepository::kSubscriptionLadderAsset,
                                                   LocalAssetRepository::kNonRenewingLadderAsset};
        return ladders.contains(key) ? shipped_.loadString(key) : rest_->loadString(key);
    }

private:
    std::shared_ptr<const AssetBundle> rest_;
    QtResourceAssetBundle shipped_;
};

// What an App Store account answers a read of its price points with: the pricing fixtures'
// ladders, eleven territories.
inline std::vector<AppleTerritory> accountLadders()
{
    return appleTerritoriesFromAssetText(DirectoryAssetBundle(FERROLIN_FIXTURES_DIR "/pricing")
                                             .loadString(LocalAssetRepository::kSubscriptionLadderAsset));
}

inline AppConnection appStoreAccount(const std::string& id, const std::string& label)
{
    return AppConnection{.id = id,
                         .platform = StorePlatform::apple,
                         .label = label,
                         .createdAt = DateTime::utc(2025, 1, 1),
                         .connected = true,
                         .accountIdentifier = std::nullopt,
                         .isPrimary = true};
}

inline AppConnection googlePlayAccount(const std::string& id, const std::string& label)
{
    AppConnection account = appStoreAccount(id, label);
    account.platform = StorePlatform::google;
    return account;
}

}  // namespace ferrolin::test
