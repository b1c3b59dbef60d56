#pragma once

#include "data/foundation/errors.h"

namespace ferrolin {

// A request that got no HTTP response (time-out, refused connection, DNS, TLS…).
class HttpError : public MessageError {
public:
    enum class Kind { timeout, connection, network };
    HttpError(Kind kind, std::string message) : MessageError(std::move(message)), kind_(kind) {}
    [[nodiscard]] Kind kind() const { return kind_; }

private:
    Kind kind_;
};

} // namespace ferrolin
