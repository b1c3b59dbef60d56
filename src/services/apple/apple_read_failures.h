#pragma once

namespace ferrolin {

// What a read does with a failed request where it has another source to try or can end with
// nothing.
enum class AppleReadFailures {
    // Logged: the read goes on with the next source, or ends with nothing.
    logged,
    // Propagated: for a caller that must not take an unreadable product for one without data.
    propagate,
};

}  // namespace ferrolin
