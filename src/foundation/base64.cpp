/*
 * Encodes bytes to base64 in the standard or URL-safe alphabet, with or without padding. Both
 * alphabets are decoded through one lookup table built at compile time. Encoding packs three bytes
 * into a 24-bit group and emits four 6-bit symbols; decoding accumulates 6 bits per symbol and
 * emits a byte whenever eight are buffered.
 */
#include "foundation/base64.h"

#include <array>
#include <cstdint>

namespace ferrolin {
namespace {

constexpr std::string_view kStandard = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kUrlSafe = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr int kInvalid = -1;

// Value of each character in either alphabet.
constexpr std::array<int, 256> decodeTable()
{
    std::array<int, 256> table{};
    table.fill(kInvalid);
    for (std::size_t i = 0; i < kStandard.size(); ++i) {
        table[static_cast<unsigned char>(kStandard[i])] = static_cast<int>(i);
        // The alphabets differ only in their last two symbols, so both map to values 62 and 63,
        // and one table decodes either.
        table[static_cast<unsigned char>(kUrlSafe[i])] = static_cast<int>(i);
    }
    return table;
}
constexpr std::array<int, 256> kDecodeTable = decodeTable();

}  // namespace

std::string base64Encode(std::string_view bytes, Base64Alphabet alphabet, bool padding)
{
    const std::string_view symbols = alphabet == Base64Alphabet::urlSafe ? kUrlSafe : kStandard;
    std::string text;
    // This is the padded length: four symbols per started group of three bytes. For example, 5
    // bytes reserve (5+2)/3*4 = 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const auto group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16
            | static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8
            | static_cast<unsigned char>(bytes[i + 2]);
        text += symbols[group >> 18 & 63];
        text += symbols[group >> 12 & 63];
        text += symbols[group >> 6 & 63];
        text += symbols[group & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // One or two leftover bytes fill the high part of a group. One byte yields two symbols
        // plus "==", two bytes yield three symbols plus "=".
        std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (rest == 2) {
            group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        }
        text += symbols[group >> 18 & 63];
        text += symbols[group >> 12 & 63];
        if (rest == 2) {
            text += symbols[group >> 6 & 63];
        }
        if (padding) {
            text.append(3 - rest, '=');
        }
    }
    return text;
}

std::optional<std::string> base64Decode(std::string_view text)
{
    std::string_view symbols = text;
    if (text.ends_with('=')) {
        // Padding, when present, completes the last group of four.
        if (text.size() % 4 != 0) {
            return std::nullopt;
        }
        // At most two '=' are stripped; any further '=' stays in and is rejected by the table
        // lookup.
        symbols.remove_suffix(text.ends_with("==") ? 2 : 1);
    }
    if (symbols.size() % 4 == 1) {  // one symbol holds only six bits: no byte can end there
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(symbols.size() / 4 * 3 + 2);
    std::uint32_t group = 0;
    int bits = 0;
    for (const char c : symbols) {
        const int value = kDecodeTable[static_cast<unsigned char>(c)];
        if (value == kInvalid) {
            return std::nullopt;
        }
        // The mask keeps the group within 24 bits. For example, "QQ" gives 16 then 16<<6|16 = 1040
        // with 12 bits; 1040>>4 emits 0x41, and the remaining 4 bits yield no byte.
        group = (group << 6 | static_cast<std::uint32_t>(value)) & 0xFFFFFF;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>(group >> bits & 0xFF);
        }
    }
    return bytes;
}

}  // namespace ferrolin
