/*
 * Splits a plain legal text into a title, an optional effective date and display blocks.
 * parseLegalDocument walks the trimmed lines once. The first non-blank line is the title, an
 * "Effective date:" line is parsed by effectiveDate, and every other line joins the current
 * paragraph. addParagraph turns each paragraph into blocks at a blank line and at the end: a
 * heading first when it qualifies, then bullets or paragraph lines.
 */
#include "logic/support/legal_document.h"

#include <array>
#include <charconv>

#include "foundation/text.h"

namespace ferrolin {

namespace {

constexpr std::string_view kEffectiveDate = "Effective date:";
constexpr std::array<std::string_view, 12> kMonths{"January",   "February", "March",    "April",
                                                   "May",       "June",     "July",     "August",
                                                   "September", "October",  "November", "December"};
// Western and the full-width forms of CJK texts.
constexpr std::array<std::string_view, 8> kSentenceEnds{".",
                                                        ":",
                                                        "?",
                                                        "!",
                                                        "\xE3\x80\x82",           // 。
                                                        "\xEF\xBC\x9A",           // ：
                                                        "\xEF\xBC\x9F",           // ？
                                                        "\xEF\xBC\x81"};          // ！
constexpr std::array<std::string_view, 2> kBulletMarkers{"- ", "\xE2\x80\xA2 "};  // "• "

// Accepts only text that is wholly a decimal int, since from_chars must consume every character:
// "29" gives 29, while "29th", "" or "+5" give nothing.
std::optional<int> number(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// "September 29, 2025".
std::optional<DateTime> englishDate(std::string_view text)
{
    // Three words with a comma ending the second: "September 29, 2025" matches month index 8,
    // which gives month 9, day 29 and year 2025.
    const std::vector<std::string> words = split(text, " ");
    if (words.size() != 3 || !endsWith(words[1], ",")) {
        return std::nullopt;
    }
    for (std::size_t month = 0; month < kMonths.size(); ++month) {
        if (words[0] != kMonths[month]) {
            continue;
        }
        const std::optional<int> day = number(std::string_view(words[1]).substr(0, words[1].size() - 1));
        const std::optional<int> year = number(words[2]);
        // The day is checked only against 1–31, not against the length of its month.
        if (day && year && *day >= 1 && *day <= 31) {
            return DateTime::utc(*year, static_cast<int>(month) + 1, *day);
        }
    }
    return std::nullopt;
}

std::optional<DateTime> effectiveDate(std::string_view text)
{
    const std::string date = trim(text);
    if (std::optional<DateTime> english = englishDate(date)) {
        return english;
    }
    // The length check admits only a bare "2025-09-29"; a longer time stamp is refused, not cut to
    // its day.
    if (date.size() == 10) {
        if (std::optional<DateTime> iso = DateTime::parse(date)) {
            return DateTime::utc(iso->year(), iso->month(), iso->day());
        }
    }
    return std::nullopt;
}

bool endsSentence(std::string_view line)
{
    for (const std::string_view end : kSentenceEnds) {
        if (endsWith(line, end)) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> bulletText(std::string_view line)
{
    for (const std::string_view marker : kBulletMarkers) {
        if (startsWith(line, marker)) {
            // The marker includes its space, so "-5%" is not a bullet; the text after it is
            // trimmed again because spaces may follow the marker.
            return trim(line.substr(marker.size()));
        }
    }
    return std::nullopt;
}

LegalBlock lineBlock(const std::string& line)
{
    if (std::optional<std::string> bullet = bulletText(line)) {
        return LegalBlock{.kind = LegalBlockKind::bullet, .text = std::move(*bullet)};
    }
    return LegalBlock{.kind = LegalBlockKind::paragraph, .text = line};
}

void addParagraph(const std::vector<std::string>& lines, std::vector<LegalBlock>& blocks)
{
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const std::string& line = lines[index];
        // A heading needs a line after it: a lone "Definitions" stays a paragraph, and a first
        // line that is a bullet or ends in a sentence mark keeps its own kind.
        const bool heading = index == 0 && lines.size() > 1 && !endsSentence(line) && !bulletText(line).has_value();
        blocks.push_back(heading ? LegalBlock{.kind = LegalBlockKind::heading, .text = line} : lineBlock(line));
    }
}

}  // namespace

LegalDocument parseLegalDocument(std::string_view text)
{
    LegalDocument document;
    std::vector<std::string> paragraph;
    bool titled = false;
    for (const std::string& raw : split(text, "\n")) {
        const std::string line = trim(raw);
        // addParagraph adds nothing for an empty paragraph, so runs of blank lines add no blocks.
        if (line.empty()) {
            addParagraph(paragraph, document.blocks);
            paragraph.clear();
        } else if (!titled) {
            document.title = line;
            titled = true;
        } else if (startsWith(line, kEffectiveDate) && !document.effectiveDate) {
            document.effectiveDate = effectiveDate(std::string_view(line).substr(kEffectiveDate.size()));
        } else {
            paragraph.push_back(line);
        }
    }
    // The last paragraph has no blank line after it and is flushed here.
    addParagraph(paragraph, document.blocks);
    return document;
}

}  // namespace ferrolin
