#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "logic/pricing_editor/pricing_review_model.h"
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

// The price dialog of a Google Play region; it starts at `startText` (the store's precision).
struct GooglePriceDialogRequest {
    std::string iso3{};
    std::string currencyCode{};
    std::string startText{};
    double currentPrice = 0.0;
    std::optional<double> suggestion{};  // in the store currency, unrounded
    bool wholeUnits = false;             // Google takes only whole units of the currency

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
// Makes a banner's fix in the editor and gives the set built afresh; none when none can be built.
using ReviewFixAction = std::function<QCoro::Task<std::optional<PricingChangeSet>>(ReviewFix)>;

// The review of a set about to be written, with what the editor knows besides and its answers to
// the review's checks and fixes.
struct PricingReviewRequest {
    PricingChangeSet set{};
    PricingReviewContext context{};
    ReviewValidation validation{};
    ReviewFixAction fix{};
};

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
    // The review of the set about to be written; true only when the user applied and the request's
    // validation still gave the fingerprint of the set last shown (a fix shows a new set).
    [[nodiscard]] virtual QCoro::Task<bool> showPricingReview(PricingReviewRequest request) = 0;
    virtual void showExplanation(const ExplanationSheetRequest& request) = 0;
    // Brings the territory list into view when it lies below the visible part of the page.
    virtual void revealCountries() = 0;
    virtual void showMessage(const UserText& message) = 0;
};

}  // namespace ferrolin
