#pragma once

#include <string>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "models/territory_write_outcome.h"

namespace ferrolin {

// A Google Play price write that left some changed regions without their new price, or without
// a confirmed one: the base plan or purchase option does not offer them, their price could not be
// converted into the region's currency, or the write's answer was lost and the prices read back
// differ (failed, with the lost answer's cause) or could not be read (written, not confirmed).
// Text form: the message, which names those regions. The outcomes say, for every changed row in
// row order (keyed by its alpha-3 code), whether its price was written.
class GooglePriceUpdateException : public MessageError {
public:
    GooglePriceUpdateException(std::string message, std::vector<TerritoryWriteOutcome> outcomes)
        : MessageError(std::move(message))
        , outcomes_(std::move(outcomes))
    { }

    [[nodiscard]] const std::vector<TerritoryWriteOutcome>& outcomes() const { return outcomes_; }

private:
    std::vector<TerritoryWriteOutcome> outcomes_;
};

}  // namespace ferrolin
