/*
 * Splits typed text into package names, checks a name against the segment rule, and tests whether
 * a list holds a name without regard to ASCII case. The two list functions agree by folding with
 * toLowerAscii on both sides.
 */
#include "logic/google_package_names.h"

#include <algorithm>

#include "foundation/text.h"

namespace ferrolin {

std::vector<std::string> parsePackages(std::string_view text)
{
    std::vector<std::string> names;
    // Lower-cased forms already kept, searched linearly; the first spelling wins, so "Com.A com.a"
    // gives ["Com.A"].
    std::vector<std::string> seen;
    std::size_t start = 0;
    const auto isSeparator = [](char c) {
        return c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (start < text.size()) {
        while (start < text.size() && isSeparator(text[start])) {
            ++start;
        }
        std::size_t end = start;
        while (end < text.size() && !isSeparator(text[end])) {
            ++end;
        }
        if (end > start) {
            std::string name(text.substr(start, end - start));
            std::string folded = toLowerAscii(name);
            if (std::find(seen.begin(), seen.end(), folded) == seen.end()) {
                seen.push_back(std::move(folded));
                names.push_back(std::move(name));
            }
        }
        start = end;
    }
    return names;
}

bool isValidPackageName(std::string_view name)
{
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t segments = 0;
    std::size_t start = 0;
    while (start <= name.size()) {
        // A missing dot clamps to the end, making the last segment run to the end; start then
        // passes size and the loop stops.
        const std::size_t dot = std::min(name.find('.', start), name.size());
        const std::string_view segment = name.substr(start, dot - start);
        // An empty segment fails, so "", ".app", "a..b" and a trailing dot ("com.app.") are all
        // rejected.
        if (segment.empty() || !isLetter(segment.front()) || !std::all_of(segment.begin(), segment.end(), [&](char c) {
                return isLetter(c) || isDigit(c) || c == '_';
            })) {
            return false;
        }
        ++segments;
        start = dot + 1;
    }
    // A single segment such as "app" is rejected.
    return segments >= 2;
}

bool containsPackage(const std::vector<std::string>& packages, std::string_view name)
{
    const std::string folded = toLowerAscii(name);
    return std::any_of(packages.begin(), packages.end(),
                       [&folded](const std::string& known) { return toLowerAscii(known) == folded; });
}

}  // namespace ferrolin
