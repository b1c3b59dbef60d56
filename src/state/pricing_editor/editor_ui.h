#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/ladder_values.h"
#include "models/pricing_change_set.h"
#include "models/pricing_explanation.h"
#include "models/user_text.h"

namespace ferrolin {

// The price-point sheet of one territory: every point of its ladder, the preselected one marked.
struct PricePointSheetRequest {
    std::string iso3{};
    std::string currencyCode{};
    std::vector<ApplePricePoint> ladder{};
    std::optional<std::string> preselectedPointId{};

    bool operator==(const PricePointSheetRequest&) const = default;
};

// The price dialog of a Google Play region; it starts at `startText` (two decimals).
struct GooglePriceDialogRequest {
    std::string iso3{};
    std::string currencyCode{};
    std::string startText{};

    bool operator==(const GooglePriceDialogRequest&) const = default;
};

// The explanation of one territory's computed price, shown in the store price's currency.
struct ExplanationSheetRequest {
    std::string iso3{};
    std::string currencyCode{};
    double currentStorePrice = 0.0;
    PricingExplanation explanation{};

    bool operator==(const ExplanationSheetRequest&) const = default;
};

// The fingerprint of the set built afresh from the editor's state; "" when none can be built.
using ReviewValidation = std::function<QCoro::Task<std::string>()>;

// What the editor waits for or shows through its page: the sheets and dialogs the user answers,
// the scroll to the territory list and short messages. The page implements it with in-window
// overlays; tests script it.
class EditorUi {
public:
    virtual ~EditorUi() = default;

    // The chosen point's id; none when the sheet is dismissed.
    [[nodiscard]] virtual QCoro::Task<std::optional<std::string>> pickPricePoint(PricePointSheetRequest request) = 0;
    // The typed price, which the dialog takes only above 0; none when it is cancelled.
    [[nodiscard]] virtual QCoro::Task<std::optional<double>> editGooglePrice(GooglePriceDialogRequest request) = 0;
    // The review of the set about to be written; true only when the user applied and `validation`
    // still gave the reviewed set's fingerprint.
    [[nodiscard]] virtual QCoro::Task<bool> showPricingReview(PricingChangeSet set, ReviewValidation validation) = 0;
    virtual void showExplanation(const ExplanationSheetRequest& request) = 0;
    // Brings the territory list into view when it lies below the visible part of the page.
    virtual void revealCountries() = 0;
    virtual void showMessage(const UserText& message) = 0;
};

}  // namespace ferrolin
