#include "logic/flag_emoji.h"

#include "foundation/text.h"

namespace ferrolin {

namespace {

// U+1F3F3 U+FE0F.
constexpr std::string_view kWhiteFlag = "\xF0\x9F\x8F\xB3\xEF\xB8\x8F";

void appendUtf8(std::string& out, char32_t codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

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
        appendUtf8(flag, static_cast<char32_t>(static_cast<unsigned char>(character)) + 127397U);
    }
    return flag;
}

}  // namespace ferrolin
