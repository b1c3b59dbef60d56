#pragma once

#include <string>

#include "foundation/errors.h"

namespace ferrolin {

// An operation the client does not offer for this kind of product: "Unsupported operation:
// <message>".
class UnsupportedOperationError : public Error {
public:
    explicit UnsupportedOperationError(std::string message)
        : Error(message, "Unsupported operation: " + message)
    { }
};

}  // namespace ferrolin
