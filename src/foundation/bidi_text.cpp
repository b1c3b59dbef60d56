#include "foundation/bidi_text.h"

#include <cstdint>
#include <vector>

#include "foundation/locale_format.h"
#include "foundation/message_format.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace ferrolin {
namespace {

constexpr std::string_view kLeftToRightIsolate = "\xE2\x81\xA6";     // U+2066
constexpr std::string_view kFirstStrongIsolate = "\xE2\x81\xA8";     // U+2068
constexpr std::string_view kPopDirectionalIsolate = "\xE2\x81\xA9";  // U+2069
constexpr std::string_view kRightToLeftMark = "\xE2\x80\x8F";        // U+200F
constexpr std::string_view kArabicLetterMark = "\xD8\x9C";           // U+061C
constexpr std::string_view kWordJoiner = "\xE2\x81\xA0";             // U+2060

// Whether the whole text is one isolate: it opens with an isolate (U+2066 … U+2068) whose
// matching U+2069 is its last character.
bool isWhollyIsolated(std::string_view text)
{
    int depth = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::string_view rest = text.substr(at);
        const bool opens = rest.size() >= 3 && rest.substr(0, 2) == "\xE2\x81"
            && (rest[2] == '\xA6' || rest[2] == '\xA7' || rest[2] == '\xA8');
        if (opens) {
            ++depth;
            at += 3;
        } else if (rest.starts_with(kPopDirectionalIsolate)) {
            --depth;
            at += 3;
            if (depth == 0) {
                return at == text.size();
            }
        } else if (at == 0) {
            return false;
        } else {
            ++at;
        }
    }
    return false;
}

// Whether the code point at the start of the text is one the bidirectional algorithm obeys as an
// order rather than reads as a letter: an embedding or override or its end (U+202A … U+202E), an
// isolate or its end (U+2066 … U+2069), or a mark (U+200E, U+200F, U+061C). Its length in bytes,
// 0 for any other.
std::size_t bidiControlLength(std::string_view text)
{
    if (text.starts_with(kArabicLetterMark)) {
        return kArabicLetterMark.size();
    }
    if (text.size() < 3 || text[0] != '\xE2') {
        return 0;
    }
    const auto second = static_cast<unsigned char>(text[1]);
    const auto third = static_cast<unsigned char>(text[2]);
    const bool marks = second == 0x80 && (third == 0x8E || third == 0x8F);   // U+200E, U+200F
    const bool embeds = second == 0x80 && third >= 0xAA && third <= 0xAE;    // U+202A … U+202E
    const bool isolates = second == 0x81 && third >= 0xA6 && third <= 0xA9;  // U+2066 … U+2069
    return marks || embeds || isolates ? 3 : 0;
}

// See containedBidiText(). An embedding or override counts as reaching out even inside an isolate
// of the text's own: only the isolate's end would stop it, and a name has no business holding one.
bool keepsItsControls(std::string_view text)
{
    int depth = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::string_view rest = text.substr(at);
        const std::size_t length = bidiControlLength(rest);
        if (length == 0) {
            ++at;
            continue;
        }
        if (rest.starts_with(kPopDirectionalIsolate)) {
            if (--depth < 0) {
                return false;
            }
        } else if (length == 3 && rest[1] == '\x81') {
            ++depth;
        } else if (length == 3 && rest[1] == '\x80' && static_cast<unsigned char>(rest[2]) >= 0xAA) {
            return false;
        }
        at += length;
    }
    return depth == 0;
}

// ".09", ",99": a separator written before the digits it belongs to.
bool startsWithSeparatedDigits(std::string_view text)
{
    return text.size() >= 2 && (text[0] == '.' || text[0] == ',') && text[1] >= '0' && text[1] <= '9';
}

// The text between an isolate's opening mark and U+2069. A separator that opens it before a digit
// (the ".09" of a price ending) is joined to the digits by U+2060 WORD JOINER: line breaking
// would otherwise leave the dot at the end of one line and the digits on the next.
std::string between(std::string_view open, std::string_view text)
{
    std::string result;
    result.reserve(open.size() + text.size() + kWordJoiner.size() + kPopDirectionalIsolate.size());
    result += open;
    if (startsWithSeparatedDigits(text)) {
        result += text.front();
        result += kWordJoiner;
        result += text.substr(1);
    } else {
        result += text;
    }
    result += kPopDirectionalIsolate;
    return result;
}

// One code point of the text, where it stands and how the bidirectional algorithm sees it.
struct CodePoint {
    std::size_t begin;
    std::size_t end;
    UChar32 value;
    UCharDirection direction;
    // Inside an isolate the text already holds, or one of its marks.
    bool held;
};

std::vector<CodePoint> codePoints(std::string_view text)
{
    std::vector<CodePoint> points;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int depth = 0;
    for (int32_t at = 0; at < length;) {
        const int32_t begin = at;
        UChar32 value = 0;
        U8_NEXT(bytes, at, length, value);
        // An unreadable byte is no part of a run.
        const UCharDirection direction = value < 0 ? U_BLOCK_SEPARATOR : u_charDirection(value);
        const bool opens = direction == U_LEFT_TO_RIGHT_ISOLATE || direction == U_RIGHT_TO_LEFT_ISOLATE
            || direction == U_FIRST_STRONG_ISOLATE;
        const bool closes = direction == U_POP_DIRECTIONAL_ISOLATE && depth > 0;
        points.push_back({.begin = static_cast<std::size_t>(begin),
                          .end = static_cast<std::size_t>(at),
                          .value = value,
                          .direction = direction,
                          .held = depth > 0 || opens || closes});
        depth += opens ? 1 : closes ? -1 : 0;
    }
    return points;
}

// A Latin letter or a digit: what a left-to-right run starts and ends with.
bool anchors(const CodePoint& point)
{
    return !point.held
        && (point.direction == U_LEFT_TO_RIGHT || point.direction == U_EUROPEAN_NUMBER
            || point.direction == U_ARABIC_NUMBER);
}

// What may stand between two anchors of one run: white space and punctuation, not a
// right-to-left letter, a line break or an embedding.
bool joins(const CodePoint& point)
{
    if (point.held) {
        return false;
    }
    switch (point.direction) {
    case U_WHITE_SPACE_NEUTRAL:
    case U_OTHER_NEUTRAL:
    case U_COMMON_NUMBER_SEPARATOR:
    case U_EUROPEAN_NUMBER_SEPARATOR:
    case U_EUROPEAN_NUMBER_TERMINATOR:
    case U_DIR_NON_SPACING_MARK:
    case U_BOUNDARY_NEUTRAL:
        return true;
    default:
        return false;
    }
}

// A dot, a sign or a currency mark written against the run's first character (".p8", "-5", "$9").
bool leads(const CodePoint& point)
{
    return !point.held
        && (point.direction == U_COMMON_NUMBER_SEPARATOR || point.direction == U_EUROPEAN_NUMBER_SEPARATOR
            || point.direction == U_EUROPEAN_NUMBER_TERMINATOR);
}

// Whether the code point is a right-to-left letter outside any isolate.
bool readsRightToLeft(const CodePoint& point)
{
    return !point.held && (point.direction == U_RIGHT_TO_LEFT || point.direction == U_RIGHT_TO_LEFT_ARABIC);
}

// Whether the lead at `index` belongs to the run after it. A hyphen written right after a
// right-to-left letter joins that letter to the run as a prefix ("ב-14:24", "מ-App Store
// Connect", "ל-0 מוצרים"): inside the run's isolate it would stand on the run's far side.
bool leadsRun(const std::vector<CodePoint>& points, std::size_t index)
{
    return leads(points[index]) && (index == 0 || !readsRightToLeft(points[index - 1]));
}

// A percent sign or a combining mark written against the run's last character.
bool trails(const CodePoint& point)
{
    return !point.held
        && (point.direction == U_EUROPEAN_NUMBER_TERMINATOR || point.direction == U_DIR_NON_SPACING_MARK
            || point.direction == U_BOUNDARY_NEUTRAL);
}

UBidiPairedBracketType bracketType(const CodePoint& point)
{
    return point.held
        ? U_BPT_NONE
        : static_cast<UBidiPairedBracketType>(u_getIntPropertyValue(point.value, UCHAR_BIDI_PAIRED_BRACKET_TYPE));
}

// Opening brackets less closing ones in [begin, end).
int bracketBalance(const std::vector<CodePoint>& points, std::size_t begin, std::size_t end)
{
    int balance = 0;
    for (std::size_t index = begin; index < end; ++index) {
        const UBidiPairedBracketType type = bracketType(points[index]);
        balance += type == U_BPT_OPEN ? 1 : type == U_BPT_CLOSE ? -1 : 0;
    }
    return balance;
}

struct Run {
    std::size_t begin;
    std::size_t end;
};

// Whether the run is a bare number (see isBareNumber).
bool isBareNumber(const std::vector<CodePoint>& points, const Run& run)
{
    const auto isNumber = [](const CodePoint& point) {
        return point.direction == U_EUROPEAN_NUMBER || point.direction == U_ARABIC_NUMBER;
    };
    if (!isNumber(points[run.begin]) || !isNumber(points[run.end - 1])) {
        return false;
    }
    for (std::size_t index = run.begin; index < run.end; ++index) {
        if (!isNumber(points[index]) && points[index].direction != U_COMMON_NUMBER_SEPARATOR) {
            return false;
        }
    }
    return true;
}

// The run whose first anchor is at `first`, from the code point `floor` on.
Run runFrom(const std::vector<CodePoint>& points, std::size_t first, std::size_t floor)
{
    std::size_t last = first;
    for (std::size_t index = first + 1; index < points.size(); ++index) {
        if (anchors(points[index])) {
            last = index;
        } else if (!joins(points[index])) {
            break;
        }
    }
    Run run{.begin = first, .end = last + 1};
    while (run.end < points.size() && trails(points[run.end])) {
        ++run.end;
    }
    // A bracket the run opened is closed inside it, and one it closes was opened inside it: a
    // pair split by an isolate's edge would be drawn facing the wrong way.
    int balance = bracketBalance(points, run.begin, run.end);
    while (balance > 0 && run.end < points.size() && bracketType(points[run.end]) == U_BPT_CLOSE) {
        ++run.end;
        --balance;
    }
    while (run.begin > floor && leadsRun(points, run.begin - 1)) {
        --run.begin;
    }
    while (balance < 0 && run.begin > floor && bracketType(points[run.begin - 1]) == U_BPT_OPEN) {
        --run.begin;
        ++balance;
    }
    return run;
}

}  // namespace

std::string withoutBidiControls(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (const std::size_t length = bidiControlLength(text.substr(at)); length > 0) {
            at += length;
        } else {
            result += text[at++];
        }
    }
    return result;
}

std::string containedBidiText(std::string_view text)
{
    return keepsItsControls(text) ? std::string(text) : withoutBidiControls(text);
}

bool holdsBidiControls(std::string_view text)
{
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (bidiControlLength(text.substr(at)) > 0) {
            return true;
        }
    }
    return false;
}

std::string isolated(std::string_view text)
{
    if (text.empty()) {
        return std::string();
    }
    std::string own = containedBidiText(text);
    if (own.empty() || isWhollyIsolated(own)) {
        return own;
    }
    return between(kFirstStrongIsolate, own);
}

std::string leftToRightIsolated(std::string_view text)
{
    return text.empty() ? std::string() : between(kLeftToRightIsolate, containedBidiText(text));
}

std::string isolatedValue(std::string_view value)
{
    const std::string plain = withoutBidiControls(value);
    return plain.empty() ? std::string() : between(kFirstStrongIsolate, plain);
}

std::string isolatedAmount(std::string_view amount)
{
    if (!isRightToLeftLocale(formatLocale())) {
        return std::string(amount);
    }
    // The marks a right-to-left number format writes to lay the amount out from the right would,
    // inside a left-to-right run, turn it around an Arabic currency symbol ("+د.إ. 2.00").
    std::string unmarked;
    unmarked.reserve(amount.size());
    for (std::size_t at = 0; at < amount.size();) {
        const std::string_view rest = amount.substr(at);
        if (rest.starts_with(kRightToLeftMark) || rest.starts_with(kArabicLetterMark)) {
            at += rest.starts_with(kRightToLeftMark) ? kRightToLeftMark.size() : kArabicLetterMark.size();
        } else {
            unmarked += amount[at++];
        }
    }
    return leftToRightIsolated(unmarked);
}

std::string shownMoney(double amount, std::string_view currencyCode)
{
    return isolatedAmount(formatMoney(amount, currencyCode));
}

bool isBareNumber(std::string_view text)
{
    const std::vector<CodePoint> points = codePoints(text);
    return !points.empty() && isBareNumber(points, Run{.begin = 0, .end = points.size()});
}

std::string isolatedLeftToRightRuns(std::string_view text)
{
    const std::vector<CodePoint> points = codePoints(text);
    std::string result;
    result.reserve(text.size());
    std::size_t copied = 0;  // the first code point not yet in the result
    for (std::size_t index = 0; index < points.size();) {
        if (!anchors(points[index])) {
            ++index;
            continue;
        }
        const Run run = runFrom(points, index, copied);
        if (isBareNumber(points, run)) {
            index = run.end;
            continue;
        }
        const std::size_t from = points[run.begin].begin;
        const std::size_t to = points[run.end - 1].end;
        result += text.substr(points[copied].begin, from - points[copied].begin);
        result += between(kFirstStrongIsolate, text.substr(from, to - from));
        copied = run.end;
        index = run.end;
    }
    if (copied < points.size()) {
        result += text.substr(points[copied].begin);
    }
    return result;
}

std::string fromToText(std::string_view from, std::string_view to)
{
    if (!isRightToLeftLocale(formatLocale())) {
        return std::string(from) + " \xE2\x86\x92 " + std::string(to);  // →
    }
    return rightToLeftParagraph(isolated(from) + " \xE2\x86\x90 " + isolated(to));  // ←
}

std::string rightToLeftParagraph(std::string_view text)
{
    for (const CodePoint& point : codePoints(text)) {
        if (point.held) {
            continue;
        }
        if (point.direction == U_RIGHT_TO_LEFT || point.direction == U_RIGHT_TO_LEFT_ARABIC) {
            return std::string(text);
        }
        if (point.direction == U_LEFT_TO_RIGHT) {
            break;
        }
    }
    return std::string(kRightToLeftMark) + std::string(text);
}

}  // namespace ferrolin
