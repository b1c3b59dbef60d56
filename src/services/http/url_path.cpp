/*
 * Percent-encodes arbitrary bytes into one URL path segment, keeping only unreserved ASCII
 * characters and escaping the dots of a segment made of nothing but dots.
 */
#include "services/http/url_path.h"

namespace ferrolin {
namespace {

bool isUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~';
}

}  // namespace

std::string pathSegment(std::string_view data)
{
    constexpr std::string_view kHex = "0123456789ABCDEF";
    // An empty input is not all dots, so it yields an empty segment; "." becomes "%2E" and ".."
    // becomes "%2E%2E", while "a.b" keeps its dot.
    const bool onlyDots = !data.empty() && data.find_first_not_of('.') == std::string_view::npos;
    std::string segment;
    segment.reserve(data.size());
    for (const char c : data) {
        if (isUnreserved(c) && !(onlyDots && c == '.')) {
            segment += c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            segment += '%';
            segment += kHex[byte >> 4];
            segment += kHex[byte & 0x0F];
        }
    }
    return segment;
}

}  // namespace ferrolin
