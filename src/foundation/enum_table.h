#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/errors.h"

namespace ferrolin {

// One {value, name} table per enum keeps name() and xxxFromName() from drifting apart.
template <typename E, std::size_t N>
using EnumTable = std::array<std::pair<E, std::string_view>, N>;

// The name of a value; every value of the enum is in its table, so this never fails
// (an out-of-range cast gives an empty name).
template <typename E, std::size_t N>
[[nodiscard]] constexpr std::string_view enumName(const EnumTable<E, N>& table, E value)
{
    for (const auto& [entry, name] : table) {
        if (entry == value) {
            return name;
        }
    }
    return {};
}

// The value of a name, exact and case-sensitive. Stored data with an unknown name is corrupt,
// so there is no fallback: throws FormatError("Unknown <typeName> name \"<text>\"").
template <typename E, std::size_t N>
[[nodiscard]] E enumFromName(const EnumTable<E, N>& table, std::string_view text, std::string_view typeName)
{
    for (const auto& [entry, name] : table) {
        if (name == text) {
            return entry;
        }
    }
    throw FormatError("Unknown " + std::string(typeName) + " name \"" + std::string(text) + "\"");
}

// The value of a name, or none when no value has that name: for stored columns whose unknown
// names read as absent rather than corrupt.
template <typename E, std::size_t N>
[[nodiscard]] constexpr std::optional<E> enumFromNameOrNone(const EnumTable<E, N>& table, std::string_view text)
{
    for (const auto& [entry, name] : table) {
        if (name == text) {
            return entry;
        }
    }
    return std::nullopt;
}

// The text form of an enum value: "<typeName>.<name>" ("TableDensity.compact").
template <typename E, std::size_t N>
[[nodiscard]] std::string enumText(const EnumTable<E, N>& table, E value, std::string_view typeName)
{
    return std::string(typeName) + "." + std::string(enumName(table, value));
}

}  // namespace ferrolin
