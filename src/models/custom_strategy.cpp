/*
 * Makes new custom strategies, taking the id and time from the sources passed in.
 */
#include "models/custom_strategy.h"

#include <utility>

#include "foundation/clock.h"

namespace ferrolin {

CustomStrategy CustomStrategy::create(std::string name, std::map<std::string, double> factors, const Clock& clock,
                                      const IdSource& newId)
{
    // One reading serves both times, so a new strategy starts with createdAt equal to updatedAt.
    const DateTime now = clock.now().toLocal();
    return CustomStrategy{
        .id = newId(), .name = std::move(name), .factors = std::move(factors), .createdAt = now, .updatedAt = now};
}

}  // namespace ferrolin
