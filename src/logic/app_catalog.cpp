/*
 * Builds the apps list of one store from synced app metadata, products and account connections.
 * Products of the store are grouped per account and app in ProductGroups. Each metadata entry, in
 * insertion order, claims at most one group through findProducts, and each unclaimed group then
 * becomes an entry whose metadata comes from its decoded key. makeEntry fills an entry's account
 * and products by type, and the whole list is sorted by account label and display name.
 */
#include "logic/app_catalog.h"

#include <algorithm>

#include "data/local_db/storage_key.h"
#include "foundation/text.h"
#include "logic/google_play_app_name.h"

namespace ferrolin {

namespace {

std::string productAppId(const PricingEntity& product)
{
    // A product id without '|' gives no app id, so those products group under "unknown-app".
    return product.id.find('|') == std::string::npos ? "unknown-app" : product.appId();
}

std::optional<std::string> nonBlankTrimmed(const std::optional<std::string>& text)
{
    if (!text) {
        return std::nullopt;
    }
    std::string trimmed = trim(*text);
    // An empty or all-white-space text becomes none, so callers move on to their next candidate.
    return trimmed.empty() ? std::nullopt : std::optional<std::string>(std::move(trimmed));
}

std::optional<std::string> labelOf(const std::map<std::string, std::string>& labels,
                                   const std::optional<std::string>& connectionId)
{
    const std::optional<std::string> id = nonBlankTrimmed(connectionId);
    if (!id) {
        return std::nullopt;
    }
    const auto found = labels.find(*id);
    // An account whose stored label is blank gives none, letting the caller fall through to the
    // next source.
    return found == labels.end() || isBlank(found->second) ? std::nullopt : std::optional<std::string>(found->second);
}

// The products of the selected store grouped by account and app, in order of first appearance,
// with case-insensitive aliases. Each group can be taken once.
class ProductGroups {
public:
    // `key` is the encoded storage key of account and app id. `taken` marks a group already
    // claimed by an app.
    struct Group {
        std::string key;
        std::vector<PricingEntity> products;
        bool taken = false;
    };

    void add(const PricingEntity& product)
    {
        const std::string appId = productAppId(product);
        const std::string key = encodeStorageKey(product.connectionId, appId);
        // The new index, which is the current group count, is recorded only the first time a key
        // is seen. Later products of the same key join that group.
        auto [position, created] = indexByKey_.try_emplace(key, groups_.size());
        if (created) {
            groups_.push_back(Group{key, {}});
            // The lower-cased key always points to its group. The lower-cased app id becomes an
            // alias only if no earlier group claimed it, so when two accounts share an app id, the
            // first group seen keeps that alias.
            aliases_.insert_or_assign(toLowerAscii(key), key);
            aliases_.try_emplace(toLowerAscii(appId), key);
        }
        groups_[position->second].products.push_back(product);
    }

    // The products of the group with this key, or of the group a case-insensitive alias names;
    // none for an empty key or when that group is gone.
    std::optional<std::vector<PricingEntity>> removeProductsForKey(const std::string& key)
    {
        if (key.empty()) {
            return std::nullopt;
        }
        // An exact key is tried first. On a hit, its own lower-case alias is dropped as spent.
        if (std::optional<std::vector<PricingEntity>> found = take(key)) {
            aliases_.erase(toLowerAscii(key));
            return found;
        }
        const auto alias = aliases_.find(toLowerAscii(key));
        if (alias == aliases_.end()) {
            return std::nullopt;
        }
        // The target is copied before the alias is erased, because erasing invalidates `alias`.
        const std::string target = alias->second;
        aliases_.erase(alias);
        // The alias is consumed even when its group was already taken, in which case this returns
        // none.
        std::optional<std::vector<PricingEntity>> found = take(target);
        if (found) {
            aliases_.erase(toLowerAscii(target));
        }
        return found;
    }

    [[nodiscard]] const std::vector<Group>& groups() const { return groups_; }

private:
    std::optional<std::vector<PricingEntity>> take(const std::string& key)
    {
        const auto found = indexByKey_.find(key);
        // A taken group returns none, so each group goes to at most one app.
        if (found == indexByKey_.end() || groups_[found->second].taken) {
            return std::nullopt;
        }
        groups_[found->second].taken = true;
        // The products are copied out. The group stays in `groups_`, flagged as taken, so the
        // caller can skip it.
        return groups_[found->second].products;
    }

    std::vector<Group> groups_;
    std::map<std::string, std::size_t> indexByKey_;
    std::map<std::string, std::string> aliases_;
};

AppMetadata normalizeMetadata(AppMetadata metadata)
{
    // Only Google Play display names are normalised; other stores keep their names.
    if (metadata.platform == StorePlatform::google) {
        metadata.displayName = normalizeGooglePlayAppName(metadata.displayName);
    }
    return metadata;
}

std::vector<PricingEntity> ofType(const std::vector<PricingEntity>& products, EntityType type)
{
    std::vector<PricingEntity> selected;
    std::copy_if(products.begin(), products.end(), std::back_inserter(selected),
                 [type](const PricingEntity& product) { return product.type == type; });
    // The sort is stable, so products with equal names keep their input order.
    std::stable_sort(selected.begin(), selected.end(),
                     [](const PricingEntity& a, const PricingEntity& b) { return a.name < b.name; });
    return selected;
}

AppCatalogEntry makeEntry(const std::map<std::string, std::string>& labels, AppMetadata metadata,
                          const std::vector<PricingEntity>& products)
{
    std::optional<std::string> connectionId = metadata.connectionId;
    // The metadata's connection id is used as it is when present. Otherwise the first product with
    // a non-blank trimmed one supplies it.
    if (!connectionId) {
        for (const PricingEntity& product : products) {
            if ((connectionId = nonBlankTrimmed(product.connectionId))) {
                break;
            }
        }
    }
    AppCatalogEntry entry;
    // The label is resolved before `metadata` is moved into the entry.
    entry.connectionLabel = resolveConnectionLabel(labels, metadata, products);
    entry.platform = metadata.platform;
    entry.metadata = std::move(metadata);
    entry.inAppPurchases = ofType(products, EntityType::inAppPurchase);
    entry.subscriptions = ofType(products, EntityType::subscription);
    entry.nonRenewingSubscriptions = ofType(products, EntityType::nonRenewingSubscription);
    entry.appPrices = ofType(products, EntityType::appPrice);
    entry.connectionId = std::move(connectionId);
    return entry;
}

std::vector<PricingEntity> findProducts(ProductGroups& groups, const AppMetadata& metadata)
{
    // The candidates run from most to least specific: the account plus app id, the account plus
    // bundle id, then the bare app id and bundle id, which match only exact keys or aliases. The
    // first group found wins.
    for (const std::string& key :
         {encodeStorageKey(metadata.connectionId, metadata.appId),
          encodeStorageKey(metadata.connectionId, metadata.bundleId), metadata.appId, metadata.bundleId}) {
        if (std::optional<std::vector<PricingEntity>> found = groups.removeProductsForKey(key)) {
            return std::move(*found);
        }
    }
    return {};
}

}  // namespace

CatalogGroupKey decodeCatalogGroupKey(const std::string& key)
{
    // The search starts at index 1, so a key beginning with "::" is never split. For example
    // "acc::com.app" gives connection "acc" and app "com.app".
    const std::size_t separator = key.empty() ? std::string::npos : key.find("::", 1);
    if (separator != std::string::npos) {
        std::string connection = trim(key.substr(0, separator));
        std::string appId = trim(key.substr(separator + 2));
        if (!connection.empty() && !appId.empty()) {
            return {std::move(appId), std::move(connection)};
        }
    }
    // Without a usable split, the whole untrimmed key becomes the app id.
    return {key, std::nullopt};
}

std::optional<std::string> resolveConnectionLabel(const std::map<std::string, std::string>& labels,
                                                  const AppMetadata& metadata,
                                                  const std::vector<PricingEntity>& products)
{
    // The account's name as it reads now wins over the copy stamped at the last sync: a renamed
    // account, or a default name after a language switch, reads the same everywhere. The copy
    // names products whose account is gone.
    if (std::optional<std::string> account = labelOf(labels, metadata.connectionId)) {
        return *account;
    }
    // The lookup order is the metadata's account, then each product's account, then the metadata's
    // own stamped label, then each product's stamped label.
    for (const PricingEntity& product : products) {
        if (std::optional<std::string> account = labelOf(labels, product.connectionId)) {
            return *account;
        }
    }
    if (std::optional<std::string> own = nonBlankTrimmed(metadata.connectionLabel)) {
        return *own;
    }
    for (const PricingEntity& product : products) {
        if (std::optional<std::string> own = nonBlankTrimmed(product.connectionLabel)) {
            return *own;
        }
    }
    return std::nullopt;
}

std::vector<AppCatalogEntry> buildAppCatalog(StorePlatform platform,
                                             const InsertionOrderedMap<std::string, AppMetadata>& metadata,
                                             const std::vector<PricingEntity>& products,
                                             const std::vector<AppConnection>* connections)
{
    // Only connected accounts supply labels, from every store. A repeated id keeps the last label
    // seen.
    std::map<std::string, std::string> labels;
    bool hasConnected = false;
    if (connections != nullptr) {
        for (const AppConnection& connection : *connections) {
            if (connection.connected) {
                labels.insert_or_assign(connection.id, connection.label);
                // `hasConnected` counts only connected accounts of the requested store.
                hasConnected = hasConnected || connection.platform == platform;
            }
        }
    }

    ProductGroups groups;
    for (const PricingEntity& product : products) {
        if (product.platform == platform) {
            groups.add(product);
        }
    }
    // With no connected account of this store and no products of it, the list is empty even if
    // metadata exists.
    if (!hasConnected && groups.groups().empty()) {
        return {};
    }

    std::vector<AppCatalogEntry> entries;
    // Every app of this store gets an entry in metadata order, even when findProducts finds none.
    for (const auto& [key, app] : metadata) {
        if (app.platform == platform) {
            AppMetadata normalized = normalizeMetadata(app);
            std::vector<PricingEntity> found = findProducts(groups, normalized);
            entries.push_back(makeEntry(labels, std::move(normalized), found));
        }
    }
    for (const ProductGroups::Group& group : groups.groups()) {
        // Groups already claimed by an app are skipped here, so no product is listed twice.
        if (group.taken || group.products.empty()) {
            continue;
        }
        CatalogGroupKey decoded = decodeCatalogGroupKey(group.key);
        const PricingEntity& first = group.products.front();
        // With no display data, the decoded app id serves as app id, display name and bundle id.
        // The stamped label comes from the group's first product.
        AppMetadata made{.appId = decoded.appId,
                         .displayName = decoded.appId,
                         .bundleId = decoded.appId,
                         .platform = first.platform,
                         .iconAsset = std::nullopt,
                         .connectionId = std::move(decoded.connectionId),
                         .connectionLabel = first.connectionLabel};
        entries.push_back(makeEntry(labels, std::move(made), group.products));
    }

    // A missing label sorts as "", ahead of any named account. Display names break ties, and the
    // stable sort keeps insertion order for entries that match on both.
    std::stable_sort(entries.begin(), entries.end(), [](const AppCatalogEntry& a, const AppCatalogEntry& b) {
        const std::string labelA = toLowerAscii(a.connectionLabel.value_or(""));
        const std::string labelB = toLowerAscii(b.connectionLabel.value_or(""));
        if (labelA != labelB) {
            return labelA < labelB;
        }
        return toLowerAscii(a.metadata.displayName) < toLowerAscii(b.metadata.displayName);
    });
    return entries;
}

}  // namespace ferrolin
