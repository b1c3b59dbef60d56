/*
 * Classifies each line of a plain-text help topic into one layout kind. classifyHelpLine trims the
 * line and tries the public tests in a fixed order, so an earlier test shadows a later one. A line
 * of six hyphens is a separator, never a bullet, and "1. API KEYS" is a heading, not a step. The
 * helpers work on raw UTF-8 bytes; only isHeadingLine decodes code points, through ICU, to ask
 * about letter case.
 */
#include "logic/help/help_text_grammar.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "foundation/text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace ferrolin {

namespace {

constexpr std::size_t kMaxHeadingCharacters = 72;
constexpr std::size_t kMinHeadingCapitals = 4;
constexpr std::size_t kMinSeparatorCharacters = 6;
// U+FE0F U+20E3: the variation selector and combining keycap after a digit ("1️⃣").
constexpr std::string_view kKeycap = "\xEF\xB8\x8F\xE2\x83\xA3";
constexpr std::string_view kDoubleLine = "\xE2\x95\x90";  // "═"
// Scripts without capitals mark headings as their own typography does: a full-width colon at the
// end, or the whole line in lenticular brackets ("【…】").
constexpr std::string_view kFullWidthColon = "\xEF\xBC\x9A";     // "："
constexpr std::string_view kOpeningLenticular = "\xE3\x80\x90";  // "【"
constexpr std::string_view kClosingLenticular = "\xE3\x80\x91";  // "】"

// In the order they are tried: the warning sign with its emoji selector comes before the bare one.
constexpr std::array<std::string_view, 12> kBulletMarkers{
    "\xE2\x80\xA2",              // •
    "-",                         //
    "\xE2\x86\x92",              // →
    "\xE2\x9C\x85",              // ✅
    "\xE2\x9D\x8C",              // ❌
    "\xE2\x9A\xA0\xEF\xB8\x8F",  // ⚠️
    "\xE2\x9A\xA0",              // ⚠
    "\xF0\x9F\x94\xB4",          // 🔴
    "\xF0\x9F\x9F\xA1",          // 🟡
    "\xF0\x9F\x9F\xA0",          // 🟠
    "\xF0\x9F\x94\xB5",          // 🔵
    "\xF0\x9F\x92\xA1",          // 💡
};

// Counts UTF-8 lead bytes by skipping continuation bytes (10xxxxxx), so "é" counts once and an
// emoji followed by a variation selector counts twice.
std::size_t codePointCount(std::string_view text)
{
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }));
}

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool hasWhiteSpace(std::string_view text)
{
    // True for ASCII white space, or for anything that removeWhitespace drops, which makes its
    // result shorter.
    return std::any_of(text.begin(), text.end(), isAsciiSpace) || removeWhitespace(text).size() != text.size();
}

std::size_t leadingDigits(std::string_view text)
{
    std::size_t count = 0;
    while (count < text.size() && isAsciiDigit(text[count])) {
        ++count;
    }
    return count;
}

}  // namespace

bool isSeparatorLine(std::string_view line)
{
    // Each "=", "-" or double line counts as one character whatever its byte length. Six double
    // lines (18 bytes) pass, "=-=-=" (five) does not, and an empty line never does.
    std::size_t characters = 0;
    while (!line.empty()) {
        if (line.front() == '=' || line.front() == '-') {
            line.remove_prefix(1);
        } else if (line.starts_with(kDoubleLine)) {
            line.remove_prefix(kDoubleLine.size());
        } else {
            return false;
        }
        ++characters;
    }
    return characters >= kMinSeparatorCharacters;
}

bool isUrlLine(std::string_view line)
{
    std::string_view rest;
    if (line.starts_with("https://")) {
        rest = line.substr(8);
    } else if (line.starts_with("http://")) {
        rest = line.substr(7);
    } else {
        return false;
    }
    return !rest.empty() && !hasWhiteSpace(rest);
}

bool isHeadingLine(std::string_view line)
{
    // "Q:" and "A:" are excluded here too, because this test is public and can be called without
    // classifyHelpLine's earlier checks.
    if (codePointCount(line) > kMaxHeadingCharacters || line.starts_with("Q:") || line.starts_with("A:")) {
        return false;
    }
    if (line.starts_with("Step ") || line.ends_with(':') || line.ends_with(kFullWidthColon)
        || (line.starts_with(kOpeningLenticular) && line.ends_with(kClosingLenticular))) {
        return true;
    }
    // Capitals only: a lower-case letter of any script, or a letter of a script without capitals
    // (a Japanese sentence naming "JSON" or "ID"), makes the line something else.
    std::size_t letters = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(line.data());
    const auto length = static_cast<int32_t>(line.size());
    for (int32_t at = 0; at < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, at, length, c);
        // Malformed UTF-8 gives a negative code point from U8_NEXT and is skipped, like digits,
        // punctuation and emoji.
        if (c < 0 || !u_isalpha(c)) {
            continue;
        }
        if (!u_isupper(c)) {
            return false;
        }
        // Non-ASCII capitals pass the case test but are not counted, so a line of accented
        // capitals alone is no heading. "API" has three capitals and is too short; "API KEYS" has
        // seven.
        if (c >= 'A' && c <= 'Z') {
            ++letters;
        }
    }
    return letters >= kMinHeadingCapitals;
}

std::optional<NumberedStep> extractNumberedStep(std::string_view line)
{
    const std::size_t digits = leadingDigits(line);
    if (digits == 0) {
        return std::nullopt;
    }
    const std::string number(line.substr(0, digits));
    std::string_view rest = line.substr(digits);
    // "3. Text" and "3) Text" need at least one blank after the mark and some text after the
    // blanks, so "3.5" and "3.Text" give none.
    if (!rest.empty() && (rest.front() == '.' || rest.front() == ')')) {
        rest.remove_prefix(1);
        std::size_t blanks = 0;
        while (blanks < rest.size() && isAsciiSpace(rest[blanks])) {
            ++blanks;
        }
        if (blanks > 0 && blanks < rest.size()) {
            return NumberedStep{.number = number, .text = std::string(rest.substr(blanks))};
        }
        return std::nullopt;
    }
    // The keycap form needs no blank before the text: "3" followed by the keycap and then "Text"
    // gives step 3.
    if (rest.starts_with(kKeycap)) {
        rest.remove_prefix(kKeycap.size());
        while (!rest.empty() && isAsciiSpace(rest.front())) {
            rest.remove_prefix(1);
        }
        if (!rest.empty()) {
            return NumberedStep{.number = number, .text = std::string(rest)};
        }
    }
    // Digits without a mark, such as "2024 was", are no step.
    return std::nullopt;
}

std::optional<BulletLine> extractBulletLine(std::string_view line)
{
    for (const std::string_view marker : kBulletMarkers) {
        // The marker must be followed by a blank, so "-5" is no bullet. The marker is returned
        // exactly as matched, selector included.
        if (line.starts_with(marker) && line.substr(marker.size()).starts_with(' ')) {
            return BulletLine{.marker = std::string(marker), .text = trim(line.substr(marker.size()))};
        }
    }
    return std::nullopt;
}

HelpLine classifyHelpLine(std::string_view raw)
{
    const std::string line = trim(raw);
    if (line.empty()) {
        return {.kind = HelpLineKind::blank, .text = {}};
    }
    if (isSeparatorLine(line)) {
        return {.kind = HelpLineKind::separator, .text = line};
    }
    if (isUrlLine(line)) {
        return {.kind = HelpLineKind::link, .text = line};
    }
    if (line.starts_with("Q:")) {
        return {.kind = HelpLineKind::question, .text = line};
    }
    if (line.starts_with("A:")) {
        // A question keeps its "Q:" in the text, while an answer loses its "A:" and the blanks
        // after it.
        return {.kind = HelpLineKind::answer, .text = trim(std::string_view(line).substr(2))};
    }
    if (isHeadingLine(line)) {
        return {.kind = HelpLineKind::heading, .text = line};
    }
    if (auto step = extractNumberedStep(line)) {
        return {.kind = HelpLineKind::step, .text = std::move(step->text), .marker = std::move(step->number)};
    }
    if (auto bullet = extractBulletLine(line)) {
        return {.kind = HelpLineKind::bullet, .text = std::move(bullet->text), .marker = std::move(bullet->marker)};
    }
    // Takes everything no earlier rule took, so every non-blank line gets a kind.
    return {.kind = HelpLineKind::paragraph, .text = line};
}

}  // namespace ferrolin
