#include "logic/apple_price_point_ids.h"

#include <cmath>
#include <exception>

#include "foundation/base64.h"
#include "foundation/json.h"
#include "foundation/number_text.h"
#include "foundation/text.h"

namespace ferrolin {
namespace {

constexpr std::int64_t kFirstTier = 10001;

// The JSON object an identifier encodes; none for anything else.
std::optional<Json> decodeIdObject(std::string_view id)
{
    try {
        const std::optional<std::string> bytes = base64Decode(b64urlPad(id));
        if (!bytes) {
            return std::nullopt;
        }
        Json value = parseJson(*bytes);
        if (!value.is_object()) {
            return std::nullopt;
        }
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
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

std::string encodePricePointId(std::string_view territoryCode, std::string_view tier, std::string_view resourceId)
{
    Json object = Json::object();
    object["s"] = std::string(resourceId);
    object["t"] = toUpperAscii(territoryCode);
    object["p"] = std::string(tier);
    std::string encoded = base64Encode(compactText(object), Base64Alphabet::standard, true);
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
    const std::optional<Json> object = decodeIdObject(id);
    if (!object) {
        return std::nullopt;
    }
    const std::optional<std::string> resourceId = textOf(*object, "s");
    const std::optional<std::string> territory = textOf(*object, "t");
    const std::optional<std::string> tier = textOf(*object, "p");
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
