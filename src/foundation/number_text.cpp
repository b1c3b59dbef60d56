#include "foundation/number_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "foundation/errors.h"
#include "foundation/text.h"

namespace ferrolin {
namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Length of a run of digits starting at `pos`.
std::size_t digitRun(std::string_view text, std::size_t pos)
{
    std::size_t end = pos;
    while (end < text.size() && isDigit(text[end])) {
        ++end;
    }
    return end - pos;
}

// [+-]digits[.digits][e[+-]digits] or [+-].digits[e…]: a plain decimal, which excludes what
// from_chars would also read ("inf", "nan", hexadecimal).
bool isDecimalText(std::string_view text)
{
    std::size_t pos = 0;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        ++pos;
    }
    const std::size_t integral = digitRun(text, pos);
    pos += integral;
    std::size_t fraction = 0;
    if (pos < text.size() && text[pos] == '.') {
        fraction = digitRun(text, pos + 1);
        pos += 1 + fraction;
    }
    if (integral == 0 && fraction == 0) {
        return false;
    }
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
            ++pos;
        }
        const std::size_t exponent = digitRun(text, pos);
        if (exponent == 0) {
            return false;
        }
        pos += exponent;
    }
    return pos == text.size();
}

// from_chars reads a leading "-" but not a "+".
std::string_view withoutPlus(std::string_view text)
{
    return !text.empty() && text.front() == '+' ? text.substr(1) : text;
}

// Whether value × 10^digits lies exactly halfway between two integers: with value = odd × 2^s,
// that product is odd × 5^digits × 2^(s + digits), a half exactly when s = −(digits + 1).
bool isHalfwayAt(double value, int digits)
{
    if (value == 0 || !std::isfinite(value)) {
        return false;
    }
    int exponent = 0;
    const double fraction = std::frexp(std::abs(value), &exponent);
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    return exponent - 53 + std::countr_zero(mantissa) == -(digits + 1);
}

// Fixed-point digits of a finite value below 1e21, correctly rounded, ties to even.
std::string toFixedChars(double value, int digits)
{
    // Below 1e21 the integral part has at most 22 digits; the fraction is what was asked for.
    std::string text(32 + static_cast<std::size_t>(digits), '\0');
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, digits);
    text.resize(static_cast<std::size_t>(result.ptr - text.data()));
    return text;
}

// The digits d1d2…dk of a number d1.d2…dk × 10^(point − 1), laid out like the JSON writer:
// plain decimals while the point falls within 15 digits of the first ("1234.0", "0.001234"),
// otherwise d1.d2…e±XX with at least two exponent digits ("1e+21", "1.5e-07").
std::string layOutDigits(const std::string& digits, int point)
{
    constexpr int kMinPoint = -3;
    constexpr int kMaxPoint = 15;
    const int count = static_cast<int>(digits.size());
    if (count <= point && point <= kMaxPoint) {
        return digits + std::string(static_cast<std::size_t>(point - count), '0') + ".0";
    }
    if (0 < point && point <= kMaxPoint) {
        return digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
    }
    if (kMinPoint <= point && point <= 0) {
        return "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    }
    const int exponent = point - 1;
    const std::string magnitude = std::to_string(std::abs(exponent));
    return digits.substr(0, 1) + (count > 1 ? "." + digits.substr(1) : "") + (exponent < 0 ? "e-" : "e+")
        + (magnitude.size() < 2 ? "0" : "") + magnitude;
}

}  // namespace

std::string numberText(double value)
{
    if (!std::isfinite(value)) {
        throw ArgumentError("Non-finite number has no text form: "
                            + std::string(std::isnan(value) ? "NaN"
                                              : value > 0   ? "Infinity"
                                                            : "-Infinity"));
    }
    // to_chars gives the shortest digits that read back; they are laid out as the JSON writer
    // lays out numbers, whose own digits are not always the shortest.
    std::array<char, 32> buffer{};
    const auto result
        = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
    const std::string_view scientific(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
    const std::size_t exponentAt = scientific.find('e');
    const bool negative = scientific.front() == '-';
    std::string digits;
    for (const char c : scientific.substr(negative ? 1 : 0, exponentAt - (negative ? 1 : 0))) {
        if (c != '.') {
            digits += c;
        }
    }
    const std::string_view exponentText = withoutPlus(scientific.substr(exponentAt + 1));
    int exponent = 0;
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    return (negative ? "-" : "") + layOutDigits(digits, exponent + 1);
}

std::optional<double> parseDouble(std::string_view text)
{
    const std::string trimmed = trim(text);
    if (!isDecimalText(trimmed)) {
        return std::nullopt;
    }
    const std::string_view digits = withoutPlus(trimmed);
    double value = 0;
    // from_chars is independent of the C locale, which the application sets from the user's.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;  // also numbers beyond the double range
    }
    return value;
}

std::optional<long long> parseInteger(std::string_view text)
{
    const std::string trimmed = trim(text);
    const std::size_t signLength = !trimmed.empty() && (trimmed.front() == '+' || trimmed.front() == '-') ? 1 : 0;
    if (trimmed.size() == signLength || digitRun(trimmed, signLength) != trimmed.size() - signLength) {
        return std::nullopt;
    }
    const std::string_view digits = withoutPlus(trimmed);
    long long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

std::string fixedNumberText(double value, int fractionDigits)
{
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Infinity" : "-Infinity";
    }
    if (std::abs(value) >= 1e21) {
        return numberText(value);
    }
    const int digits = std::max(fractionDigits, 0);
    if (!isHalfwayAt(value, digits)) {
        return toFixedChars(value, digits);
    }
    // to_chars breaks exact ties towards even; fixed-point price texts round them away from
    // zero. The value has exactly one more digit, a 5: drop it and count the rest up by one.
    std::string text = toFixedChars(value, digits + 1);
    text.pop_back();
    if (text.back() == '.') {
        text.pop_back();
    }
    for (auto position = text.rbegin(); position != text.rend(); ++position) {
        if (*position == '.') {
            continue;
        }
        if (*position == '-') {
            break;
        }
        if (*position != '9') {
            ++*position;
            return text;
        }
        *position = '0';
    }
    text.insert(text.front() == '-' ? 1 : 0, "1");
    return text;
}

}  // namespace ferrolin
