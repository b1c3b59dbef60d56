#pragma once

#include <string>
#include <string_view>

namespace ferrolin {

// Texts that mix directions: an Arabic or Hebrew sentence holding a Latin name, a number, a code,
// a file name or a price. Left alone, the bidirectional algorithm lets the neutral characters at
// the edges of such a run (a dot, a hyphen, a space before a word) take the sentence's direction:
// "(.p8)" shows as "(p8.)", a UUID's groups change places, "100 Coach Tokens" becomes "Coach
// Tokens 100" and the ending ".09" becomes "09.". Each such run is set apart between U+2068 FIRST
// STRONG ISOLATE and U+2069 POP DIRECTIONAL ISOLATE, so that it keeps its own order and moves as
// one piece. The core's texts, the translated texts and the help topics all go through here.

// The text without the characters that steer the bidirectional algorithm: embeddings, overrides
// and their end (U+202A … U+202E), isolates and their end (U+2066 … U+2069) and the marks U+200E,
// U+200F and U+061C. Text from outside (a product's name from a store, a CSV cell) goes through
// here: a name holding U+202E would otherwise turn the prices shown beside it around.
[[nodiscard]] std::string withoutBidiControls(std::string_view text);

// Whether the text holds any of the characters withoutBidiControls() removes.
[[nodiscard]] bool holdsBidiControls(std::string_view text);

// The text as it is while its own controls stay inside it once it is set apart (every isolate it
// opens it closes, it closes none it did not open, it holds no embedding or override), as what
// the program composes of isolates does; else withoutBidiControls(): a name that carries U+2069
// before U+202E would close the isolate put around it and turn the rest of the line.
[[nodiscard]] std::string containedBidiText(std::string_view text);

// The text between U+2068 FIRST STRONG ISOLATE and U+2069 POP DIRECTIONAL ISOLATE: put into a line
// of the other direction it keeps its own ("100 Coach Tokens" stays in that order in an Arabic
// row) and moves as one piece. An empty text, or one that is already so set apart, is returned
// as it is. A text whose own controls would reach out of the isolate (a U+2069 it did not open,
// an isolate it leaves open, an embedding or override) loses all of them first
// (withoutBidiControls()); what the program composes of isolates keeps them. Here and in every
// isolate below, a separator that opens the text before a digit (".09") is bound to the digits by
// U+2060 WORD JOINER, so that no line ends between them.
[[nodiscard]] std::string isolated(std::string_view text);

// The text between U+2066 LEFT-TO-RIGHT ISOLATE and U+2069: for amounts, which are Western digits
// and Latin codes in every language ("-KZT 108"), so that a right-to-left line keeps the sign
// before its amount whatever isolates the amount carries inside. An empty text is returned as it
// is; the text's own controls are dealt with as isolated() does.
[[nodiscard]] std::string leftToRightIsolated(std::string_view text);

// An amount (a price, a signed difference) as a line of the format locale's language holds it: in
// a right-to-left language set apart by leftToRightIsolated(), without the right-to-left marks of
// the number format, so that "-$0.50" keeps its sign before the amount and every amount reads
// the same way, its currency after it whatever its script; elsewhere as it is.
[[nodiscard]] std::string isolatedAmount(std::string_view amount);

// Money as every page shows it: formatMoney in the format locale, set apart as isolatedAmount
// sets an amount apart, so that a price reads the same, its currency on the same side, alone in a
// label, beside another price or inside a sentence.
[[nodiscard]] std::string shownMoney(double amount, std::string_view currencyCode);

// A value from outside (a product's or an account's name, a code) that a line puts beside other
// words and numbers without a translation, in either direction of the interface: without its own
// bidi controls (withoutBidiControls()) between U+2068 and U+2069, so that "100 Coach Tokens •
// فرنسا" keeps the name whole and in its own order while the line reads from the right, and a
// Hebrew name or one holding U+202E beside "$9.99 → $12.49" leaves the prices in their order.
// An empty value (or one of controls only) gives an empty text. Texts of the translation files
// get this from the localization layer.
[[nodiscard]] std::string isolatedValue(std::string_view value);

// Whether the text is a bare number: digits with separators only between them ("3", "12,345",
// "1.5"), which read the same in a sentence of either direction and need no isolate. A sign or a
// separator before the digits (".09", "-5") makes it something else.
[[nodiscard]] bool isBareNumber(std::string_view text);

// The text with each run that reads left to right set apart by isolated(): a run starts and ends
// with a Latin letter or a digit and holds whatever lies between them short of a right-to-left
// letter or a line break ("UUID", "57246542-96fe-1a63-e053-0824d011072a", "BEGIN", "100 Coach
// Tokens"). A dot, sign or currency mark right before it belongs to it (".p8", "-5", "$9"), and so
// do a percent sign right after it and the bracket that closes one it opened ("Pro (Yearly)");
// a sentence's full stop after it does not. A bare number is left as it is (isBareNumber), and so
// is what already stands inside an isolate (a value put in a translation, the translator's own); a
// text without other runs is returned unchanged. For a text shown in a right-to-left paragraph; a left-to-right one needs none of it.
[[nodiscard]] std::string isolatedLeftToRightRuns(std::string_view text);

// The text laid out from the right wherever it is shown: as it is when its first letter outside
// isolates is written right to left, else after U+200F RIGHT-TO-LEFT MARK. For a text of a
// right-to-left language that starts with a value or a Latin run ("{store} · {account}", "App
// Store …"), whose direction a label would otherwise take from that run, or find none.
[[nodiscard]] std::string rightToLeftParagraph(std::string_view text);

// The move from one value to another ("$9.99 → $12.49") in the format locale's reading
// direction. Left to right: the values as they are around "→". Right to left: each value isolated,
// the old one first from the right and "←" pointing from it to the new one, laid out from the
// right wherever it is shown (rightToLeftParagraph): the arrow is not mirrored by the text
// layout, so it must be chosen.
[[nodiscard]] std::string fromToText(std::string_view from, std::string_view to);

}  // namespace ferrolin
