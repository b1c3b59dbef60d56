/*
 * Builds the editor's pricing options from the preferences' defaults, then changes them one field
 * at a time through the cell's update(), or all at once through set() for a restored snapshot.
 */
#include "state/pricing_options_notifier.h"

#include "services/preferences_service.h"

namespace ferrolin {

namespace {

PricingOptions initialPricingOptions(const PreferencesService* preferences)
{
    PricingOptions options;
    // A null or uninitialised preferences service leaves every field at PricingOptions' own
    // defaults; the base price point, minimum price and ending never come from preferences.
    if (preferences != nullptr && preferences->isInitialized()) {
        options.baseCountryCode = preferences->defaultBaseCountry();
        options.smoothingExponent = preferences->defaultSmoothingExponent();
        options.useNearestRank = preferences->defaultUseNearestRank();
    }
    return options;
}

}  // namespace

PricingOptionsNotifier::PricingOptionsNotifier(const PreferencesService* preferences, QObject* parent)
    : StateCell<PricingOptions>(initialPricingOptions(preferences), parent)
{ }

void PricingOptionsNotifier::updateBasePricePoint(const std::string& id)
{
    update([&id](PricingOptions& options) { options.basePricePointId = id; });
}

void PricingOptionsNotifier::updateMinPrice(double value)
{
    update([value](PricingOptions& options) { options.minBasePrice = value; });
}

void PricingOptionsNotifier::toggleNearestRank(bool value)
{
    update([value](PricingOptions& options) { options.useNearestRank = value; });
}

void PricingOptionsNotifier::updatePreferredEnding(std::optional<double> value)
{
    update([value](PricingOptions& options) { options.preferredEnding = value; });
}

// Swaps every field in one step, unlike the single-field updates above.
void PricingOptionsNotifier::replace(const PricingOptions& options)
{
    set(options);
}

}  // namespace ferrolin
