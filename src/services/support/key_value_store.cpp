/*
 * Checks a preference key's shape with plain string tests and throws ArgumentError naming the key:
 * a/b passes, while a//b fails.
 */
#include "services/support/key_value_store.h"

#include "foundation/errors.h"

namespace ferrolin {

void requireValidKey(const std::string& key)
{
    if (key.empty() || key.front() == '/' || key.back() == '/' || key.find("//") != std::string::npos
        || key.find('\\') != std::string::npos) {
        throw ArgumentError("Invalid preference key: \"" + key + "\"");
    }
}

}  // namespace ferrolin
