#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ferrolin {

// The help topics are plain text laid out line by line. Each line is read on its own, trimmed,
// and the first rule of classifyHelpLine that fits decides what it is, so a topic's author can
// predict the layout from the text alone and every line has some layout.
enum class HelpLineKind { blank, separator, link, question, answer, heading, step, bullet, paragraph };

struct HelpLine {
    HelpLineKind kind;
    // What is shown: the line itself, an answer without its "A:", a step's or bullet's text.
    std::string text;
    // A step's number or a bullet's marker; empty otherwise.
    std::string marker{};

    bool operator==(const HelpLine&) const = default;
};

struct NumberedStep {
    std::string number;
    std::string text;
    bool operator==(const NumberedStep&) const = default;
};

struct BulletLine {
    std::string marker;
    std::string text;
    bool operator==(const BulletLine&) const = default;
};

// The tests below take a trimmed line.
// Six or more of "═", "=" or "-" and nothing else.
[[nodiscard]] bool isSeparatorLine(std::string_view line);
// "http://" or "https://" and at least one more character, without any white space.
[[nodiscard]] bool isUrlLine(std::string_view line);
// At most 72 characters, not a question or answer, and either "Step …", "…:", "…：", "【…】" or at
// least four ASCII capitals and no letter that is not a capital (emoji, digits and punctuation are
// not counted; a letter of a script without capitals is not a capital).
[[nodiscard]] bool isHeadingLine(std::string_view line);
// "3. Text", "3) Text", or the keycap digit "3️⃣ Text".
[[nodiscard]] std::optional<NumberedStep> extractNumberedStep(std::string_view line);
// One of the bullet markers ("•", "-", "→", ticks, crosses, warnings, coloured dots, a bulb)
// followed by a blank.
[[nodiscard]] std::optional<BulletLine> extractBulletLine(std::string_view line);

// Trims the line and applies the rules in order: blank, separator, link, question, answer,
// heading, numbered step, bullet, paragraph. A bullet or step ending in ":" is a heading.
[[nodiscard]] HelpLine classifyHelpLine(std::string_view line);

}  // namespace ferrolin
