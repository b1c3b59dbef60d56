/*
 * Counts UTF-8 text in UTF-16 code units for the label and search limits.
 */
#include "models/text_limits.h"

namespace ferrolin {

std::size_t utf16Length(std::string_view utf8)
{
    std::size_t units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0U) == 0x80U) {
            continue;  // a continuation byte belongs to the character before
        }
        // A lead byte of 0xF0 or above starts a four-byte character, which UTF-16 writes as two
        // units, so "é" counts 1 and an emoji counts 2.
        units += byte >= 0xF0U ? 2 : 1;
    }
    return units;
}

bool fitsLength(std::string_view utf8, int maxLength)
{
    return maxLength >= 0 && utf16Length(utf8) <= static_cast<std::size_t>(maxLength);
}

}  // namespace ferrolin
