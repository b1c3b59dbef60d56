#pragma once

#include <QMetaObject>
#include <optional>
#include <string>
#include <vector>

#include "logic/price_preview/price_preview.h"
#include "models/custom_strategy.h"
#include "state/async_value.h"
#include "state/computed.h"
#include "state/family.h"
#include "state/observable.h"
#include "state/state_cell.h"

namespace ferrolin {

class PricingArea;

// The price preview page's state: the base price, strategy key and ending the user chose (from
// 4.99, "ppp" and none on every visit), and the kept preview of that request. Says changed() when
// a choice, the current preview or the custom strategies change.
class PricePreviewController : public Observable {
    Q_OBJECT
public:
    // The scope's pricing area must outlive the controller.
    explicit PricePreviewController(PricingArea& pricing, QObject* parent = nullptr);
    ~PricePreviewController() override;

    [[nodiscard]] StateCell<double>& basePrice() { return basePrice_; }
    [[nodiscard]] StateCell<std::string>& strategyKey() { return strategyKey_; }
    [[nodiscard]] StateCell<std::optional<double>>& preferredEnding() { return preferredEnding_; }

    // A base price that is not a finite number is refused (nothing changes, false).
    bool setBasePrice(double price);
    void setStrategyKey(std::string key);
    void setPreferredEnding(std::optional<double> ending);

    [[nodiscard]] PricePreviewRequest request() const;
    // The current request's preview (loading keeps the value shown before).
    [[nodiscard]] const AsyncValue<PricePreviewData>& preview() const;
    // The failure kind of the current preview; none unless it failed.
    [[nodiscard]] std::optional<std::string> failureKind() const;
    // The loaded custom strategies; empty while they load or when they failed.
    [[nodiscard]] std::vector<CustomStrategy> customStrategies() const;

    // Whether the step buttons can move from the chosen base point of the shown data.
    [[nodiscard]] bool hasPrevious() const;
    [[nodiscard]] bool hasNext() const;
    void previous();
    void next();

    // Computes the current request again; the other kept requests stay as they are.
    void retry();

private:
    void follow();
    void step(int delta);

    PricingArea& pricing_;
    StateCell<double> basePrice_{4.99};
    StateCell<std::string> strategyKey_{"ppp"};
    StateCell<std::optional<double>> preferredEnding_{std::nullopt};
    Family<PricePreviewRequest, Computed<PricePreviewData>>::Handle current_;
    QMetaObject::Connection currentWatch_;
};

}  // namespace ferrolin
