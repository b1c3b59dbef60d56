#pragma once

#include <compare>
#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace ferrolin {

// The id of a price point: text, compared as text. Store ids are long tokens, a ladder holds
// hundreds of points and every computed row copies two of them, so copies share one immutable
// text instead of allocating their own. Reads like a const std::string.
class PricePointId {
public:
    PricePointId() = default;
    // Implicit: ids are written as text everywhere (designated initialisers, JSON, tests).
    PricePointId(std::string text)  // NOLINT(google-explicit-constructor)
        : text_(text.empty() ? nullptr : std::make_shared<const std::string>(std::move(text)))
    { }
    PricePointId(const char* text)  // NOLINT(google-explicit-constructor)
        : PricePointId(std::string(text))
    { }
    explicit PricePointId(std::string_view text)
        : PricePointId(std::string(text))
    { }

    // The text kept alive by `owner`, which may hold many: copies count on the owner's one
    // counter, so the ids of a ladder, copied into row after row, touch one place in memory
    // rather than one of their own each. Made without reading the text, which may lie in memory
    // not yet read.
    [[nodiscard]] static PricePointId sharing(std::shared_ptr<const void> owner, const std::string& text)
    {
        PricePointId id;
        id.text_ = std::shared_ptr<const std::string>(std::move(owner), &text);
        return id;
    }

    [[nodiscard]] const std::string& str() const { return text_ ? *text_ : emptyText(); }
    operator const std::string&() const { return str(); }  // NOLINT(google-explicit-constructor)
    operator std::string_view() const { return str(); }    // NOLINT(google-explicit-constructor)

    [[nodiscard]] bool empty() const { return str().empty(); }
    [[nodiscard]] std::size_t size() const { return str().size(); }
    [[nodiscard]] const char* c_str() const { return str().c_str(); }
    [[nodiscard]] const char* data() const { return str().data(); }
    [[nodiscard]] bool starts_with(std::string_view prefix) const { return str().starts_with(prefix); }

    friend bool operator==(const PricePointId& a, const PricePointId& b)
    {
        return a.text_ == b.text_ || a.str() == b.str();
    }
    friend bool operator==(const PricePointId& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const PricePointId& a, std::string_view b) { return a.str() == b; }
    friend bool operator==(const PricePointId& a, const char* b) { return a.str() == b; }
    friend std::strong_ordering operator<=>(const PricePointId& a, const PricePointId& b)
    {
        return a.str().compare(b.str()) <=> 0;
    }

    friend std::string operator+(const std::string& a, const PricePointId& b) { return a + b.str(); }
    friend std::string operator+(const char* a, const PricePointId& b) { return a + b.str(); }
    friend std::string operator+(const PricePointId& a, const std::string& b) { return a.str() + b; }
    friend std::string operator+(const PricePointId& a, const char* b) { return a.str() + b; }

    friend std::ostream& operator<<(std::ostream& out, const PricePointId& id);

private:
    static const std::string& emptyText()
    {
        static const std::string empty;
        return empty;
    }

    std::shared_ptr<const std::string> text_;
};

}  // namespace ferrolin

// Ids compare with plain text in the standard algorithms too (std::ranges::find of a text by
// &ApplePricePoint::id): their common reference is the text.
template <template <class> class PricePointIdQualifiers, template <class> class TextQualifiers>
struct std::basic_common_reference<ferrolin::PricePointId, std::string, PricePointIdQualifiers, TextQualifiers> {
    using type = std::string;
};
template <template <class> class TextQualifiers, template <class> class PricePointIdQualifiers>
struct std::basic_common_reference<std::string, ferrolin::PricePointId, TextQualifiers, PricePointIdQualifiers> {
    using type = std::string;
};
