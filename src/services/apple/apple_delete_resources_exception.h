#pragma once

#include <string>

#include "foundation/errors.h"

namespace ferrolin {

// At least one resource of a batch deletion could not be deleted. Text form: the message,
// "<label>: deleted <n> of <total> scheduled App Store price change(s).".
class AppleDeleteResourcesException : public MessageError {
public:
    explicit AppleDeleteResourcesException(std::string message)
        : MessageError(std::move(message))
    { }
};

}  // namespace ferrolin
