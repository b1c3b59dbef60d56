/*
 * Fills a combo box with one row per entry of kPriceEndings, in that order, and maps the chosen
 * row index back to the same entry. setValue() selects a row behind a signal blocker, and the
 * callback listens only to activated, which Qt emits for user choices.
 */
#include "ui/widgets/price_ending_select.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "foundation/bidi_text.h"
#include "logic/pricing_strategies/pricing_strategy_options.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/widgets/view_helpers.h"

namespace ferrolin {

PriceEndingSelect::PriceEndingSelect(const QString& noneLabel, std::function<void(std::optional<double>)> onChanged,
                                     QWidget* parent)
    : QWidget(parent)
    , select_(new QComboBox)
{
    auto* column = appColumn(this);
    column->addWidget(select_);
    for (const std::optional<double>& ending : kPriceEndings) {
        // ".09" keeps its dot before the digits in a right-to-left select.
        select_->addItem(ending ? qt(isolatedAmount(endingLabel(*ending))) : noneLabel, qt(endingKeyFor(ending)));
    }
    QObject::connect(select_, &QComboBox::activated, this, [onChanged = std::move(onChanged)](int index) {
        // Row and array index match because rows are added in array order; the check drops -1 and
        // any index past the array.
        if (onChanged && index >= 0 && static_cast<std::size_t>(index) < kPriceEndings.size()) {
            onChanged(kPriceEndings[static_cast<std::size_t>(index)]);
        }
    });
}

void PriceEndingSelect::setValue(std::optional<double> ending)
{
    const QSignalBlocker quiet(select_);
    select_->setCurrentIndex(static_cast<int>(endingOptionIndex(ending)));
}

}  // namespace ferrolin
