#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/insertion_ordered_map.h"
#include "models/app_catalog_entry.h"
#include "models/app_connection.h"

namespace ferrolin {

// The apps of one store as the apps list shows them: one entry per app and store account, with
// the app's products of `platform` grouped by type and sorted by name; apps with display data
// but no products are listed too, and products without display data get an entry named after
// their app id. Entries are sorted by account label, then by display name, ignoring case.
//
// `metadata` is keyed by metadata key, in the order the catalogue sync wrote it. `connections`
// is null while the accounts are not loaded; without a connected account of the store and
// without products of it, the catalogue is empty.
[[nodiscard]] std::vector<AppCatalogEntry>
buildAppCatalog(StorePlatform platform, const InsertionOrderedMap<std::string, AppMetadata>& metadata,
                const std::vector<PricingEntity>& products, const std::vector<AppConnection>* connections);

// A catalogue group key split into app id and connection id: "<connection>::<app>" when the
// "::" comes after the first character and both trimmed sides are non-empty; otherwise the
// whole key is the app id.
struct CatalogGroupKey {
    std::string appId;
    std::optional<std::string> connectionId;
    bool operator==(const CatalogGroupKey&) const = default;
};
[[nodiscard]] CatalogGroupKey decodeCatalogGroupKey(const std::string& key);

// The account label an app is shown under: the metadata's own label, the label of its account,
// each product's own label or its account's label, the first that is not blank; else none, and
// the screens name the default account in the user's language. `labels` maps connected account
// ids to labels.
[[nodiscard]] std::optional<std::string> resolveConnectionLabel(const std::map<std::string, std::string>& labels,
                                                                const AppMetadata& metadata,
                                                                const std::vector<PricingEntity>& products);

}  // namespace ferrolin
