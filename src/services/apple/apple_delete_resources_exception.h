#pragma once

#include <exception>
#include <string>

#include "foundation/errors.h"

namespace ferrolin {

// At least one resource of a batch deletion could not be deleted. Text form: the message,
// "<label>: deleted <n> of <total> scheduled App Store price change(s).".
// The first deletion's own failure is kept, so that what the store answered (a status, a time-out)
// still names the cause.
class AppleDeleteResourcesException : public MessageError {
public:
    explicit AppleDeleteResourcesException(std::string message, std::exception_ptr firstFailure = nullptr)
        : MessageError(std::move(message))
        , firstFailure_(std::move(firstFailure))
    { }

    [[nodiscard]] const std::exception_ptr& firstFailure() const { return firstFailure_; }

private:
    std::exception_ptr firstFailure_;
};

}  // namespace ferrolin
