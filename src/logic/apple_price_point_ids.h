#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// App Store Connect price point identifiers. Each is the base64 text of a compact UTF-8 JSON
// object:
// - a price point id, for in-app purchases and subscriptions alike: {"s": resource id,
//   "t": upper-case alpha-3 territory, "p": tier as text}, written in the standard alphabet
//   without "=";
// - a subscription price id (an existing subscription price resource): {"c": alpha-2 territory,
//   "p": position in that territory's ladder, a number or a text holding an integer};
// - the point ids of the ladder assets, of which only "p" is read.
// Decoders accept the standard and the URL-safe alphabet, with or without "=", and answer none
// for anything they cannot read; none of them throws.

namespace ferrolin {

// A subscription price id read back.
struct DecodedSubscriptionPrice {
    std::string territoryCode{};  // upper-case alpha-2, never empty
    std::int64_t pointIndex = 0;  // may lie outside the ladder

    bool operator==(const DecodedSubscriptionPrice&) const = default;
};

// A price point id read back; every field trimmed and non-empty.
struct DecodedIapPricePointId {
    std::string resourceId{};
    std::string territoryCode{};  // upper case
    std::string tier{};

    bool operator==(const DecodedIapPricePointId&) const = default;
};

// The text with "=" appended until its length is a multiple of four.
[[nodiscard]] std::string b64urlPad(std::string_view text);

// Tiers count from 10001 (ordinal 0); smaller numbers are taken as ordinals already.
[[nodiscard]] std::int64_t pricePointOrdinal(std::int64_t tier);

// The ordinal of the id's "p" (a number, truncated, or a text holding an integer).
[[nodiscard]] std::optional<std::int64_t> pricePointOrdinalFromId(std::string_view id);

[[nodiscard]] std::optional<DecodedSubscriptionPrice> decodeSubscriptionPriceId(std::string_view id);

// The id's "p" when it is a text, untrimmed; a number gives none.
[[nodiscard]] std::optional<std::string> decodePriceTierFromId(std::string_view id);

// None unless "s", "t" and "p" are all texts that are non-empty after trimming.
[[nodiscard]] std::optional<DecodedIapPricePointId> decodeIapPricePointIdentifier(std::string_view id);

// The price point id of a tier in a territory for a subscription (the territory is upper-cased).
[[nodiscard]] std::string encodeSubscriptionPricePointId(std::string_view territoryCode, std::string_view tier,
                                                         std::string_view subscriptionId);
// In-app purchase price point ids have exactly the same form.
[[nodiscard]] std::string encodeIapPricePointId(std::string_view territoryCode, std::string_view tier,
                                                std::string_view inAppPurchaseId);

}  // namespace ferrolin
