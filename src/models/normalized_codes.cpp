/*
 * Normalises a code list by collecting the normalised codes in a std::set, which removes
 * duplicates and keeps them sorted.
 */
#include "models/normalized_codes.h"

#include <set>

#include "foundation/text.h"

namespace ferrolin {

std::vector<std::string> normalizedCodes(const std::vector<std::string>& codes)
{
    std::set<std::string> distinct;
    for (const std::string& code : codes) {
        std::string normalized = upperTrimmed(code);
        // An input that normalises to empty is dropped.
        if (!normalized.empty()) {
            distinct.insert(std::move(normalized));
        }
    }
    return {distinct.begin(), distinct.end()};
}

}  // namespace ferrolin
