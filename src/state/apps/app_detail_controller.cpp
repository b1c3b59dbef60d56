/*
 * Serves one app's detail page from the shared catalogue. The entry, the listing and the groups
 * are worked out afresh on each call from the catalogue and the stored key. The chosen group and
 * the search text are kept here. A catalogue change, a new group or a new search emits changed().
 */
#include "state/apps/app_detail_controller.h"

#include "state/computed.h"
#include "state/scope/catalogue_area.h"
#include "state/watch.h"

namespace ferrolin {

AppDetailController::AppDetailController(CatalogueArea& catalogue, std::string catalogKey, QObject* parent)
    : Observable(parent)
    , area_(catalogue)
    , key_(std::move(catalogKey))
{
    // Forwards catalogue changes without touching the group or search, so a refresh keeps the
    // page's filters.
    watch(area_.appCatalogProvider(), this, [this] { emit changed(); });
}

const AsyncValue<std::vector<AppCatalogEntry>>& AppDetailController::catalogue() const
{
    return area_.appCatalogProvider().value();
}

AppCatalogEntry AppDetailController::entry() const
{
    const std::vector<AppCatalogEntry>* entries = catalogue().valueOrNull();
    // An unloaded catalogue passes an empty list, so findAppEntry still yields its stand-alone
    // entry for the key.
    return findAppEntry(entries ? *entries : std::vector<AppCatalogEntry>{}, key_);
}

bool AppDetailController::isListed() const
{
    const std::vector<AppCatalogEntry>* entries = catalogue().valueOrNull();
    return entries != nullptr && listsAppEntry(*entries, key_);
}

std::string AppDetailController::appId() const
{
    return appIdOfCatalogKey(key_);
}

void AppDetailController::selectGroup(ProductGroupType group)
{
    // Choosing the group already chosen emits nothing, so repeated clicks cause no redraw.
    if (group == selected_) {
        return;
    }
    selected_ = group;
    emit changed();
}

void AppDetailController::setQuery(std::string query)
{
    if (query == query_) {
        return;
    }
    query_ = std::move(query);
    emit changed();
}

void AppDetailController::resetFilters()
{
    selected_ = ProductGroupType::all;
    query_.clear();
    // Unlike the setters, this emits even when nothing was filtered.
    emit changed();
}

bool AppDetailController::filterActive() const
{
    return productFilterActive(selected_, query_);
}

std::vector<ProductGroup> AppDetailController::groups() const
{
    return buildProductGroups(entry());
}

std::vector<ProductGroup> AppDetailController::visibleGroups() const
{
    // Groups are rebuilt from the entry on every call; nothing is cached.
    return visibleProductGroups(groups(), selected_, query_);
}

std::vector<ProductFilterOption> AppDetailController::filterOptions() const
{
    return productFilterOptions(groups());
}

}  // namespace ferrolin
