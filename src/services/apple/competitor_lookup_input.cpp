/*
 * Checks the input of a competitor lookup before any request: market codes are trimmed,
 * upper-cased, kept only at two characters and kept once each, and an app id must be ASCII digits.
 */
#include "services/apple/competitor_lookup_input.h"

#include <algorithm>
#include <cstddef>

#include "foundation/errors.h"
#include "foundation/text.h"

namespace ferrolin {

namespace {

// UTF-8 code points: every byte that is not a continuation byte starts one.
std::size_t characterCount(std::string_view text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

std::vector<std::string> normalizeCompetitorMarkets(const std::vector<std::string>& markets)
{
    std::vector<std::string> normalized;
    for (const std::string& market : markets) {
        std::string code = toUpperAscii(trim(market));
        // Counting code points instead of bytes lets a two-letter code with a non-ASCII letter
        // pass; for example {" us", "US", "GBR"} gives {"US"}, since GBR has three characters and
        // the second US repeats the first.
        if (characterCount(code) == 2 && std::find(normalized.begin(), normalized.end(), code) == normalized.end()) {
            normalized.push_back(std::move(code));
        }
    }
    return normalized;
}

std::string checkedCompetitorAppId(std::string_view appId)
{
    std::string id = trim(appId);
    // The empty check is needed because all_of accepts an empty id, so a blank or all-space id
    // would otherwise pass.
    const bool digitsOnly
        = !id.empty() && std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digitsOnly) {
        throw ArgumentError("An App Store app id is a number made of the digits 0 to 9");
    }
    return id;
}

}  // namespace ferrolin
