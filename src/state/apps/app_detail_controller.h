#pragma once

#include <string>
#include <vector>

#include "logic/apps/app_detail_rules.h"
#include "models/app_catalog_entry.h"
#include "state/async_value.h"
#include "state/observable.h"

namespace ferrolin {

class CatalogueArea;

// One app's detail page: the app found by its catalogue key and its products by group, with
// the chosen group and the product search, which live as long as the page. Says changed() when
// either changes or the catalogue does (a refresh elsewhere keeps group and search).
class AppDetailController : public Observable {
    Q_OBJECT
public:
    // The scope's catalogue area must outlive the controller.
    AppDetailController(CatalogueArea& catalogue, std::string catalogKey, QObject* parent = nullptr);

    [[nodiscard]] const AsyncValue<std::vector<AppCatalogEntry>>& catalogue() const;
    // The app of the key (see findAppEntry); a stand-alone entry while the catalogue has none.
    [[nodiscard]] AppCatalogEntry entry() const;
    // Whether the catalogue lists the app: not while it loads, nor once the app is gone from it.
    [[nodiscard]] bool isListed() const;
    // The store's id of the app, without the account part of the key.
    [[nodiscard]] std::string appId() const;

    [[nodiscard]] ProductGroupType selectedGroup() const { return selected_; }
    void selectGroup(ProductGroupType group);
    [[nodiscard]] const std::string& query() const { return query_; }
    void setQuery(std::string query);
    // Every group and an empty search.
    void resetFilters();
    [[nodiscard]] bool filterActive() const;

    // All of the app's groups, unfiltered (the header count and the options use these).
    [[nodiscard]] std::vector<ProductGroup> groups() const;
    [[nodiscard]] std::vector<ProductGroup> visibleGroups() const;
    [[nodiscard]] std::vector<ProductFilterOption> filterOptions() const;

private:
    CatalogueArea& area_;
    std::string key_;
    ProductGroupType selected_ = ProductGroupType::all;
    std::string query_;
};

}  // namespace ferrolin
