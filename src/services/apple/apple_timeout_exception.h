#pragma once

#include <chrono>
#include <string>

#include "foundation/errors.h"

namespace ferrolin {

// A GET to App Store Connect that did not answer within its limit. Text form:
// "Timeout while <action> <path> after <whole seconds>s".
class AppleTimeoutException : public MessageError {
public:
    AppleTimeoutException(std::string action, std::string path, std::chrono::seconds timeout)
        : MessageError("Timeout while " + action + " " + path + " after " + std::to_string(timeout.count()) + "s")
        , action_(std::move(action))
        , path_(std::move(path))
        , timeout_(timeout)
    { }

    [[nodiscard]] const std::string& action() const { return action_; }
    [[nodiscard]] const std::string& path() const { return path_; }
    [[nodiscard]] std::chrono::seconds timeout() const { return timeout_; }

private:
    std::string action_;
    std::string path_;
    std::chrono::seconds timeout_;
};

// A POST or DELETE to App Store Connect that did not answer within its limit. Text form:
// "Exception: Timeout while posting <path>" or "Exception: Timeout while deleting <path>".
class AppleWriteTimeoutException : public Exception {
public:
    using Exception::Exception;
};

}  // namespace ferrolin
