#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/date_time.h"

namespace ferrolin {

enum class LegalBlockKind { heading, paragraph, bullet };

// One line of a legal text as the page lays it out.
struct LegalBlock {
    LegalBlockKind kind = LegalBlockKind::paragraph;
    // A bullet's text without its marker.
    std::string text{};

    bool operator==(const LegalBlock&) const = default;
};

// A legal text (privacy policy, terms) read for display. The page names the text by its own
// translated title and writes the effective date in the user's format, so the text's title
// line and its "Effective date:" line are read here and are not among the blocks.
struct LegalDocument {
    std::string title{};
    // UTC midnight of the day.
    std::optional<DateTime> effectiveDate{};
    std::vector<LegalBlock> blocks{};

    bool operator==(const LegalDocument&) const = default;
};

// Reads a legal text written line by line: its first line is the title; a line
// "Effective date: <date>" (the date as "September 29, 2025" or "2025-09-29", in English
// whatever the text's language, as it is read and not shown) gives the date. Paragraphs are
// separated by blank lines; in a paragraph of several lines, a first line that ends without
// a full stop, colon, question or exclamation mark is its heading. Lines that start with
// "- " or "• " are bullets; every other line is a paragraph of its own.
[[nodiscard]] LegalDocument parseLegalDocument(std::string_view text);

}  // namespace ferrolin
