/*
 * Implements the shared store's lifetime and an area's requirement check. An area records each
 * override it needs, with whether start-up gave it. The first provide() call checks them all and
 * throws a StateError naming the area and the first missing one.
 */
#include "state/scope/scope_area.h"

#include "foundation/clock.h"
#include "foundation/errors.h"

namespace ferrolin {

ScopeStore::ScopeStore(ScopeOverrides overrides)
    : overrides_(std::move(overrides))
{ }

ScopeStore::~ScopeStore()
{
    releaseAll();
}

void ScopeStore::releaseAll()
{
    // Popping from the back releases the newest object first, before the objects it was built
    // from.
    while (!owned_.empty()) {
        owned_.pop_back();
    }
}

ScopeArea::ScopeArea(AppScope& scope, ScopeStore& store, std::string area)
    : scope_(scope)
    , store_(store)
    , area_(std::move(area))
{ }

void ScopeArea::require(std::string name, bool given)
{
    required_.push_back({std::move(name), given});
}

void ScopeArea::checkRequirements() const
{
    for (const Requirement& requirement : required_) {
        if (!requirement.given) {
            throwMissing(requirement.name);
        }
    }
}

void ScopeArea::throwMissing(const std::string& name) const
{
    throw StateError("AppScope's " + area_ + " area has no " + name + ".");
}

const Clock& ScopeArea::provideClock(const Clock*& slot, const std::shared_ptr<const Clock>& object)
{
    return provideOr(slot, object, [] { return std::make_shared<SystemClock>(); });
}

}  // namespace ferrolin
