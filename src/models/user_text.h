#pragma once

#include <map>
#include <string>

namespace ferrolin {

// A text for the user that is not translated yet: a dotted localization key and its named
// arguments. Rules and controllers hand these to widgets, which translate them in the current
// locale; tests compare them by key and arguments instead of by English wording.
struct UserText {
    std::string key{};
    std::map<std::string, std::string> args{};

    bool operator==(const UserText&) const = default;
};

}  // namespace ferrolin
