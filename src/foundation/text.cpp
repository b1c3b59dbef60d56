/*
 * Provides the string helpers the program shares: trimming, ASCII case changes, splitting and
 * joining, prefix tests, UTF-8 character cuts and encoding, and file-name cleaning.
 * leadingSpaceLength and trailingSpaceLength recognise one white space character at an edge: an
 * ASCII blank, one of the listed Unicode spaces, or the byte order mark. trim() and
 * removeWhitespace() build on them, and isBlank() and upperTrimmed() build on trim(). Case changes
 * touch only ASCII letters, so UTF-8 bytes pass through unchanged.
 */
#include "foundation/text.h"

#include <array>

namespace ferrolin {
namespace {

// UTF-8 forms of the white space that trim() removes besides ASCII blanks.
constexpr std::array<std::string_view, 19> kUnicodeSpaces{
    "\xC2\x85",      // U+0085 next line
    "\xC2\xA0",      // U+00A0 no-break space
    "\xE1\x9A\x80",  // U+1680 ogham space mark
    "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84",
    "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89",
    "\xE2\x80\x8A",  // U+2000 … U+200A
    "\xE2\x80\xA8",  // U+2028 line separator
    "\xE2\x80\xA9",  // U+2029 paragraph separator
    "\xE2\x80\xAF",  // U+202F narrow no-break space
    "\xE2\x81\x9F",  // U+205F medium mathematical space
    "\xE3\x80\x80",  // U+3000 ideographic space
};
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";  // U+FEFF

bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Length of the white space character at the start of `text`, 0 when there is none.
std::size_t leadingSpaceLength(std::string_view text)
{
    // The one-byte ASCII test comes first. The multi-byte forms are tried only when the first byte
    // is not an ASCII blank.
    if (!text.empty() && isAsciiSpace(text.front())) {
        return 1;
    }
    for (const std::string_view space : kUnicodeSpaces) {
        if (text.starts_with(space)) {
            return space.size();
        }
    }
    // The byte order mark counts as white space here too, so trim() and removeWhitespace() drop it
    // wherever it stands.
    return text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
}

// Length of the white space character at the end of `text`, 0 when there is none.
std::size_t trailingSpaceLength(std::string_view text)
{
    // This mirrors leadingSpaceLength at the end of the text. A UTF-8 continuation byte is never
    // below 0x80, so the last byte of a multi-byte character never passes the ASCII test.
    if (!text.empty() && isAsciiSpace(text.back())) {
        return 1;
    }
    for (const std::string_view space : kUnicodeSpaces) {
        if (text.ends_with(space)) {
            return space.size();
        }
    }
    return text.ends_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
}

char upperAscii(char c)
{
    // Only 'a'..'z' shift by the fixed letter offset. Every other byte, including each byte of a
    // multi-byte character, is returned unchanged.
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string trim(std::string_view text)
{
    // Each pass removes one whole character, such as 1 byte for ' ' and then 2 for U+00A0 in "
    // \xC2\xA0x". Every pass shrinks the view, so the loop ends when a non-space character or the
    // end is reached.
    while (const std::size_t length = leadingSpaceLength(text)) {
        text.remove_prefix(length);
    }
    while (const std::size_t length = trailingSpaceLength(text)) {
        text.remove_suffix(length);
    }
    return std::string(text);
}

std::string upperTrimmed(std::string_view text)
{
    return toUpperAscii(trim(text));
}

std::string toUpperAscii(std::string_view text)
{
    std::string result(text);
    for (char& c : result) {
        c = upperAscii(c);
    }
    return result;
}

std::string toLowerAscii(std::string_view text)
{
    std::string result(text);
    for (char& c : result) {
        c = lowerAscii(c);
    }
    return result;
}

bool isBlank(std::string_view text)
{
    return trim(text).empty();
}

std::vector<std::string> split(std::string_view text, std::string_view separator)
{
    // An empty separator is found at every position and would never advance `start`, so the loop
    // below would not end.
    if (separator.empty()) {
        return {std::string(text)};
    }
    std::vector<std::string> parts;
    std::size_t start = 0;
    // For "a,,b" split on ",", matches at 1 and 2 give "a" and "" before the tail "b". For "a,"
    // the result is "a" and "".
    for (std::size_t found = text.find(separator); found != std::string_view::npos;
         found = text.find(separator, start)) {
        parts.emplace_back(text.substr(start, found - start));
        start = found + separator.size();
    }
    // The text after the last match is always added, so there is one more part than there are
    // matches.
    parts.emplace_back(text.substr(start));
    return parts;
}

std::string join(const std::vector<std::string>& parts, std::string_view separator)
{
    std::string result;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The separator goes only between parts; an empty vector gives "".
        if (i > 0) {
            result += separator;
        }
        result += parts[i];
    }
    return result;
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.starts_with(prefix);
}

bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.ends_with(suffix);
}

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

std::string firstCharacters(std::string_view text, std::size_t count)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A byte starts a character unless it has the continuation pattern 10xxxxxx.
        const bool startsCharacter = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        // The cut falls before the start byte of character number count+1. For "h\xC3\xA9llo" with
        // count 2, the start bytes at 0 and 1 raise the count to 2, byte 2 is a continuation, and
        // byte 3 returns the first 3 bytes. With count 0 the result is "".
        if (startsCharacter && characters++ == count) {
            return std::string(text.substr(0, i));
        }
    }
    return std::string(text);
}

std::string removeWhitespace(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    while (!text.empty()) {
        // Every listed multi-byte space begins with a lead byte, never a continuation byte, so no
        // space is matched inside another character. Other characters are copied one byte per
        // pass.
        if (const std::size_t length = leadingSpaceLength(text)) {
            text.remove_prefix(length);
        } else {
            result += text.front();
            text.remove_prefix(1);
        }
    }
    return result;
}

std::string utf8Text(char32_t codePoint)
{
    std::string bytes;
    // The code point's range picks the byte count. For U+00E9, 0xC0|(0xE9>>6) gives 0xC3 and
    // 0x80|(0xE9&0x3F) gives 0xA9, so the bytes are C3 A9.
    if (codePoint < 0x80) {
        bytes += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        bytes += static_cast<char>(0xC0 | (codePoint >> 6));
        bytes += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        bytes += static_cast<char>(0xE0 | (codePoint >> 12));
        bytes += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        bytes += static_cast<char>(0xF0 | (codePoint >> 18));
        bytes += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        bytes += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    return bytes;
}

std::string safeFileNamePart(std::string_view text)
{
    std::string part;
    // `inRun` collapses a run of unkept bytes, including all bytes of one UTF-8 character, into a
    // single '_'. For example "a  b" becomes "a_b".
    bool inRun = false;
    for (const char character : text) {
        const bool kept = (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z')
            || (character >= '0' && character <= '9') || character == '.' || character == '_' || character == '-';
        if (kept) {
            part += character;
            inRun = false;
        } else if (!inRun) {
            part += '_';
            inRun = true;
        }
    }
    return part;
}

}  // namespace ferrolin
