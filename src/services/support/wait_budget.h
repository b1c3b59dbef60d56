#pragma once

#include <chrono>
#include <string>
#include <utility>

namespace ferrolin {

// The waiting one operation may do across all the retries of its requests, so that a store that
// keeps limiting the rate ends the operation in minutes rather than holding it for hours. Shared
// by the requests of the operation; lives on the event thread.
class WaitBudget {
public:
    explicit WaitBudget(std::chrono::milliseconds total)
        : remaining_(total)
    { }

    // The progress operation whose card shows the waits: a product's price update id family
    // (priceUpdateOperationId); empty when the operation belongs to no product.
    [[nodiscard]] const std::string& owner() const { return owner_; }
    void setOwner(std::string owner) { owner_ = std::move(owner); }

    // Takes the wait from what remains; false, taking nothing, when it does not fit.
    [[nodiscard]] bool take(std::chrono::milliseconds wait)
    {
        if (wait > remaining_) {
            return false;
        }
        remaining_ -= wait;
        return true;
    }
    [[nodiscard]] std::chrono::milliseconds remaining() const { return remaining_; }

private:
    std::chrono::milliseconds remaining_;
    std::string owner_;
};

}  // namespace ferrolin
