/*
 * Keeps the page's three choices in state cells and holds a handle to the preview family's entry
 * for the request they form. A change of any choice first moves that handle to the new request
 * through follow() and only then emits changed(), so readers of preview() see the new request's
 * entry. Changes of the held entry or of the custom strategies only emit changed(). Stepping sets
 * the base price to a neighbouring base option of the shown data, which in turn moves the handle.
 */
#include "state/price_preview/price_preview_controller.h"

#include <cmath>

#include "state/custom_strategies_controller.h"
#include "state/scope/pricing_area.h"
#include "state/watch.h"

namespace ferrolin {

PricePreviewController::PricePreviewController(PricingArea& pricing, QObject* parent)
    : Observable(parent)
    , pricing_(pricing)
{
    for (const Observable* choice :
         std::initializer_list<const Observable*>{&basePrice_, &strategyKey_, &preferredEnding_}) {
        // Follow comes before the signal; emitting first would let listeners read the previous
        // request's preview.
        watch(*choice, this, [this] {
            follow();
            emit changed();
        });
    }
    watch(pricing_.customStrategiesProvider(), this, [this] { emit changed(); });
    // Takes the first handle here, so current_ is set before preview() can dereference it.
    follow();
}

PricePreviewController::~PricePreviewController() = default;

bool PricePreviewController::setBasePrice(double price)
{
    // NaN or infinity is refused before it reaches the cell, so no watcher runs and the request
    // stays as it was.
    if (!std::isfinite(price)) {
        return false;
    }
    basePrice_.set(price);
    return true;
}

void PricePreviewController::setStrategyKey(std::string key)
{
    strategyKey_.set(std::move(key));
}

void PricePreviewController::setPreferredEnding(std::optional<double> ending)
{
    preferredEnding_.set(ending);
}

PricePreviewRequest PricePreviewController::request() const
{
    return {
        .basePriceUsd = basePrice_.get(), .strategyKey = strategyKey_.get(), .preferredEnding = preferredEnding_.get()};
}

const AsyncValue<PricePreviewData>& PricePreviewController::preview() const
{
    return current_->value();
}

std::optional<std::string> PricePreviewController::failureKind() const
{
    if (!preview().hasError()) {
        return std::nullopt;
    }
    return pricePreviewFailureKind(preview().error());
}

std::vector<CustomStrategy> PricePreviewController::customStrategies() const
{
    const std::vector<CustomStrategy>* loaded = pricing_.customStrategiesProvider().state().dataOrNull();
    return loaded ? *loaded : std::vector<CustomStrategy>{};
}

bool PricePreviewController::hasPrevious() const
{
    const PricePreviewData* data = preview().valueOrNull();
    // A chosen index above zero means an option lies before it; index 0 of 5 options has no
    // previous.
    return data && !data->baseOptions.empty() && data->chosenIndex > 0;
}

bool PricePreviewController::hasNext() const
{
    const PricePreviewData* data = preview().valueOrNull();
    // With 5 options, index 3 has a next (3 + 1 < 5) and index 4 has none.
    return data && data->chosenIndex + 1 < data->baseOptions.size();
}

void PricePreviewController::previous()
{
    if (hasPrevious()) {
        step(-1);
    }
}

void PricePreviewController::next()
{
    if (hasNext()) {
        step(1);
    }
}

void PricePreviewController::step(int delta)
{
    // Only reached after hasPrevious() or hasNext() held, so the data exists and chosenIndex +
    // delta is in range.
    const PricePreviewData& data = *preview().valueOrNull();
    // The sum is taken in signed arithmetic so a delta of -1 subtracts instead of wrapping; index
    // 2 with -1 gives 1.
    const auto index = static_cast<std::size_t>(static_cast<long long>(data.chosenIndex) + delta);
    // Setting the cell fires the choice watch, which follows the new request and emits changed().
    basePrice_.set(data.baseOptions[index].price);
}

void PricePreviewController::retry()
{
    // find() only looks up a kept entry; with none kept there is nothing to compute again.
    if (Computed<PricePreviewData>* instance = pricing_.pricePreviewProvider().find(request())) {
        instance->invalidate();
    }
}

void PricePreviewController::follow()
{
    const PricePreviewRequest wanted = request();
    // The same request keeps its handle and watch, so setting an unchanged value does not watch
    // again.
    if (current_ && current_.key() == wanted) {
        return;
    }
    // The old entry's watch is dropped first, so updates of the previous request no longer emit
    // changed().
    QObject::disconnect(currentWatch_);
    current_ = pricing_.pricePreviewProvider().watch(wanted);
    currentWatch_ = watch(*current_, this, [this] { emit changed(); });
}

}  // namespace ferrolin
