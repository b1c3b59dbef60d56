#include "logic/apple_price_point_ids.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>

#include "foundation/base64.h"
#include "foundation/json.h"
#include "foundation/number_text.h"
#include "foundation/text.h"

namespace ferrolin {
namespace {

constexpr std::int64_t kFirstTier = 10001;

// The text an identifier encodes; none when it is not base64.
std::optional<std::string> decodeIdText(std::string_view id)
{
    try {
        return base64Decode(b64urlPad(id));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The JSON object of an identifier's text; none for anything else.
std::optional<Json> idObjectOf(const std::string& text)
{
    try {
        Json value = parseJson(text);
        if (!value.is_object()) {
            return std::nullopt;
        }
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The JSON object an identifier encodes; none for anything else.
std::optional<Json> decodeIdObject(std::string_view id)
{
    const std::optional<std::string> text = decodeIdText(id);
    return text ? idObjectOf(*text) : std::nullopt;
}

// A number truncated toward zero, or a text holding an integer.
std::optional<std::int64_t> integerOf(const Json& object, std::string_view key)
{
    const Json* value = presentValue(object, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (value->is_number_integer()) {
        return value->get<std::int64_t>();
    }
    if (value->is_number_float()) {
        const double number = std::trunc(value->get<double>());
        // Beyond the 64-bit range a truncated number has no integer to give.
        if (!std::isfinite(number) || number < -9.2e18 || number > 9.2e18) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(number);
    }
    if (value->is_string()) {
        const std::optional<long long> parsed = parseInteger(value->get_ref<const std::string&>());
        return parsed ? std::optional<std::int64_t>(*parsed) : std::nullopt;
    }
    return std::nullopt;
}

// The value under the key when it is a text; none otherwise.
std::optional<std::string> textOf(const Json& object, std::string_view key)
{
    const Json* value = presentValue(object, key);
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

// Printable ASCII other than '"' and '\\' stands in a JSON text as it is.
bool isPlainJsonText(std::string_view text)
{
    return std::ranges::all_of(text, [](char c) { return c >= 0x20 && c <= 0x7e && c != '"' && c != '\\'; });
}

// The compact JSON text of {"s", "t", "p"}; a ladder export writes one per point, so the usual
// ids are written directly and only the others go through a JSON value.
std::string pricePointIdText(std::string_view territoryCode, std::string_view tier, std::string_view resourceId)
{
    const std::string territory = toUpperAscii(territoryCode);
    if (isPlainJsonText(resourceId) && isPlainJsonText(territory) && isPlainJsonText(tier)) {
        std::string text;
        text.reserve(resourceId.size() + territory.size() + tier.size() + 24);
        text.append(R"({"s":")").append(resourceId);
        text.append(R"(","t":")").append(territory);
        text.append(R"(","p":")").append(tier).append(R"("})");
        return text;
    }
    Json object = Json::object();
    object["s"] = std::string(resourceId);
    object["t"] = territory;
    object["p"] = std::string(tier);
    return compactText(object);
}

// "s", "t" and "p" of a text in the compact form written here, read without the JSON parser
// (a ladder export reads one per point); none for any other text, which then goes through it.
std::optional<std::array<std::string_view, 3>> plainIdTexts(std::string_view text)
{
    constexpr std::array<std::string_view, 3> kOpenings{R"({"s":")", R"(","t":")", R"(","p":")"};
    std::array<std::string_view, 3> texts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (!text.starts_with(kOpenings[i])) {
            return std::nullopt;
        }
        text.remove_prefix(kOpenings[i].size());
        texts[i] = text.substr(0, text.find('"'));
        if (texts[i].size() == text.size() || !isPlainJsonText(texts[i])) {
            return std::nullopt;
        }
        text.remove_prefix(texts[i].size());
    }
    return text == R"("})" ? std::optional(texts) : std::nullopt;
}

std::string encodePricePointId(std::string_view territoryCode, std::string_view tier, std::string_view resourceId)
{
    std::string encoded
        = base64Encode(pricePointIdText(territoryCode, tier, resourceId), Base64Alphabet::standard, true);
    std::erase(encoded, '=');
    return encoded;
}

}  // namespace

std::string b64urlPad(std::string_view text)
{
    std::string padded(text);
    while (padded.size() % 4 != 0) {
        padded += '=';
    }
    return padded;
}

std::int64_t pricePointOrdinal(std::int64_t tier)
{
    return tier >= kFirstTier ? tier - kFirstTier : tier;
}

std::optional<std::int64_t> pricePointOrdinalFromId(std::string_view id)
{
    const std::optional<Json> object = decodeIdObject(id);
    if (!object) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> tier = integerOf(*object, "p");
    return tier ? std::optional<std::int64_t>(pricePointOrdinal(*tier)) : std::nullopt;
}

std::optional<DecodedSubscriptionPrice> decodeSubscriptionPriceId(std::string_view id)
{
    const std::optional<Json> object = decodeIdObject(id);
    if (!object) {
        return std::nullopt;
    }
    const std::optional<std::string> territory = textOf(*object, "c");
    const std::optional<std::int64_t> index = integerOf(*object, "p");
    if (!territory || territory->empty() || !index) {
        return std::nullopt;
    }
    return DecodedSubscriptionPrice{.territoryCode = toUpperAscii(*territory), .pointIndex = *index};
}

std::optional<std::string> decodePriceTierFromId(std::string_view id)
{
    const std::optional<Json> object = decodeIdObject(id);
    return object ? textOf(*object, "p") : std::nullopt;
}

std::optional<DecodedIapPricePointId> decodeIapPricePointIdentifier(std::string_view id)
{
    const std::optional<std::string> text = decodeIdText(id);
    if (!text) {
        return std::nullopt;
    }
    std::optional<std::string> resourceId;
    std::optional<std::string> territory;
    std::optional<std::string> tier;
    if (const std::optional<std::array<std::string_view, 3>> plain = plainIdTexts(*text)) {
        resourceId.emplace((*plain)[0]);
        territory.emplace((*plain)[1]);
        tier.emplace((*plain)[2]);
    } else if (const std::optional<Json> object = idObjectOf(*text)) {
        resourceId = textOf(*object, "s");
        territory = textOf(*object, "t");
        tier = textOf(*object, "p");
    }
    if (!resourceId || !territory || !tier) {
        return std::nullopt;
    }
    DecodedIapPricePointId decoded{
        .resourceId = trim(*resourceId), .territoryCode = upperTrimmed(*territory), .tier = trim(*tier)};
    if (decoded.resourceId.empty() || decoded.territoryCode.empty() || decoded.tier.empty()) {
        return std::nullopt;
    }
    return decoded;
}

std::string encodeSubscriptionPricePointId(std::string_view territoryCode, std::string_view tier,
                                           std::string_view subscriptionId)
{
    return encodePricePointId(territoryCode, tier, subscriptionId);
}

std::string encodeIapPricePointId(std::string_view territoryCode, std::string_view tier,
                                  std::string_view inAppPurchaseId)
{
    return encodePricePointId(territoryCode, tier, inAppPurchaseId);
}

}  // namespace ferrolin
