#include "state/app_scope.h"

namespace ferrolin {

AppScope::AppScope(Overrides overrides)
    : ScopeStore(std::move(overrides))
    , PlatformArea(*this, *this)
    , CatalogueArea(*this, *this)
    , PricingArea(*this, *this)
    , CompetitorsArea(*this, *this)
    , HistoryArea(*this, *this)
    , AutomationArea(*this, *this)
    , SettingsArea(*this, *this)
{ }

AppScope::~AppScope()
{
    // Before the areas' slots go, so that nothing released reaches a slot of a finished area.
    releaseAll();
}

}  // namespace ferrolin
