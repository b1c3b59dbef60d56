#pragma once

#include <optional>
#include <string>

#include "models/pricing_options.h"
#include "state/state_cell.h"

namespace ferrolin {

class PreferencesService;

// The options of the editor's computation. It lives as long as the process, so the options
// carry over from one product to the next until the editor sets them. Each operation publishes
// a copy with one field changed (and says changed() only when that is a change).
//
//     PricingOptionsNotifier& options = scope.pricingOptionsProvider();
//     options.updateBasePricePoint(pointId);
class PricingOptionsNotifier : public StateCell<PricingOptions> {
public:
    // The defaults of a computation; with an initialised preferences service its base country,
    // smoothing exponent and nearest-rank choice.
    explicit PricingOptionsNotifier(const PreferencesService* preferences, QObject* parent = nullptr);

    void updateBasePricePoint(const std::string& id);
    void updateMinPrice(double value);
    // Sets the flag to `value` (the strategy selector decides it); never flips it.
    void toggleNearestRank(bool value);
    // No value clears the ending.
    void updatePreferredEnding(std::optional<double> value);
    // The whole options, as a restored snapshot holds them.
    void replace(const PricingOptions& options);
};

}  // namespace ferrolin
