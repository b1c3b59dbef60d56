#pragma once

#include <map>
#include <string>

namespace ferrolin {

// A failure in a form fit to show or store: a stable code, a fixed English sentence and text
// details (empty unless the code defines one). Built by SafeErrorService::sanitize.
struct SafeError {
    std::string code;
    std::string message;
    std::map<std::string, std::string> details;

    bool operator==(const SafeError&) const = default;
};

}  // namespace ferrolin
