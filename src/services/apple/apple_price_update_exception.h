#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "models/territory_write_outcome.h"

namespace ferrolin {

// A multi-territory App Store write that failed in part or in whole. Text form: the message
// ("App Store update partially failed: …"). The outcomes say what happened to every territory
// of the write, in row order, so that a caller can report written territories as written even
// though the write as a whole failed; writers that cannot tell leave them empty.
class ApplePriceUpdateException : public MessageError {
public:
    explicit ApplePriceUpdateException(std::string message, std::vector<TerritoryWriteOutcome> outcomes = {})
        : MessageError(std::move(message))
        , outcomes_(std::move(outcomes))
    { }

    [[nodiscard]] const std::vector<TerritoryWriteOutcome>& outcomes() const { return outcomes_; }

private:
    std::vector<TerritoryWriteOutcome> outcomes_;
};

// The message of a write in which some territories failed: "App Store update failed for <n>
// territories. Failed territories: <list>." when none succeeded, else "App Store update partially
// failed: <s> succeeded, <f> failed. Failed territories: <list>.".
[[nodiscard]] std::string priceUpdateFailureMessage(std::size_t succeeded,
                                                    const std::vector<std::string>& failedTerritories);

}  // namespace ferrolin
