/*
 * Builds the summary message for a multi-territory App Store write in which some territories
 * failed.
 */
#include "services/apple/apple_price_update_exception.h"

#include "foundation/text.h"

namespace ferrolin {

std::string priceUpdateFailureMessage(std::size_t succeeded, const std::vector<std::string>& failedTerritories)
{
    const std::string failed = std::to_string(failedTerritories.size());
    const std::string list = join(failedTerritories, ", ");
    // Example: 0 succeeded and {"US", "FR"} gives "App Store update failed for 2 territories.
    // Failed territories: US, FR."
    if (succeeded == 0) {
        return "App Store update failed for " + failed + " territories. Failed territories: " + list + ".";
    }
    return "App Store update partially failed: " + std::to_string(succeeded) + " succeeded, " + failed
        + " failed. Failed territories: " + list + ".";
}

}  // namespace ferrolin
