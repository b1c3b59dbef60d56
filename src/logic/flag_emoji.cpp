#include "logic/flag_emoji.h"

#include "foundation/text.h"

namespace ferrolin {

namespace {

// U+1F3F3 U+FE0F.
constexpr std::string_view kWhiteFlag = "\xF0\x9F\x8F\xB3\xEF\xB8\x8F";

}  // namespace

std::string flagEmoji(std::string_view code)
{
    const std::string upper = upperTrimmed(code);
    if (upper.size() != 2) {
        return std::string(kWhiteFlag);
    }
    // Regional indicator A is U+1F1E6, 127397 above 'A'. The characters are not checked to be
    // letters: a digit gives a symbol that simply shows no flag.
    std::string flag;
    for (const char character : upper) {
        flag += utf8Text(static_cast<char32_t>(static_cast<unsigned char>(character)) + 127397U);
    }
    return flag;
}

}  // namespace ferrolin
