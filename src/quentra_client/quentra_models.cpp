/*
 * Implements the service's request and response models: JSON conversion, debug text, equality,
 * std::hash and the exception message. JSON members are compared and hashed after a round trip
 * through dump and nlohmann parse, which sorts keys. Payloads with the same members in another
 * order therefore count equal and hash alike, keeping operator== and std::hash consistent.
 */
#include "quentra_client/quentra_models.h"

#include <functional>

namespace ferrolin {

namespace {

std::string exceptionText(const std::string& error, const std::optional<std::string>& details,
                          std::optional<int> status)
{
    // Example: error "Bad", status 404 and details "x" give "Bad (status: 404)\nDetails: x"; the
    // status always precedes the details.
    std::string text = error;
    if (status) {
        text += " (status: " + std::to_string(*status) + ")";
    }
    if (details) {
        text += "\nDetails: " + *details;
    }
    return text;
}

// nlohmann::json keeps object keys sorted, which makes equal content compare and hash equal.
nlohmann::json sortedCopy(const Json& value)
{
    // The round trip converts whatever Json holds into a key-sorted nlohmann::json, at the cost of
    // a full serialization per comparison or hash.
    return nlohmann::json::parse(value.dump());
}

std::size_t combine(std::size_t seed, std::size_t value)
{
    // Mixes a value into the seed. The shifts make the result depend on the order of calls, so
    // reordering the fields below changes every hash while equal models still hash alike.
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

}  // namespace

QuentraException::QuentraException(std::string error, std::optional<std::string> details, std::optional<int> status)
    : Error(error, exceptionText(error, details, status))
    , details_(std::move(details))
    , status_(status)
{ }

bool sameJsonContent(const Json& a, const Json& b)
{
    return sortedCopy(a) == sortedCopy(b);
}

std::size_t jsonContentHash(const Json& value)
{
    return std::hash<nlohmann::json>{}(sortedCopy(value));
}

Json AddLogRequestModel::toJson() const
{
    Json json = Json::object();
    json["title"] = title;
    // The platform is sent by its table name, not its numeric value.
    json["platform"] = std::string(name(platform));
    json["userId"] = userId;
    json["sessionId"] = sessionId;
    json["logType"] = logType;
    json["payload"] = payload;
    return json;
}

std::string AddLogRequestModel::debugText() const
{
    return "AddLogRequestModel(title: " + title + ", platform: " + std::string(name(platform)) + ", userId: " + userId
        + ", sessionId: " + sessionId + ", logType: " + logType + ", payload: " + compactText(payload) + ")";
}

bool AddLogRequestModel::operator==(const AddLogRequestModel& other) const
{
    // The payload compares by content, which matches the jsonContentHash used in its std::hash.
    return title == other.title && platform == other.platform && userId == other.userId && sessionId == other.sessionId
        && logType == other.logType && sameJsonContent(payload, other.payload);
}

Json CreateResourceResponseModel::toJson() const
{
    Json json = Json::object();
    json["id"] = id;
    return json;
}

CreateResourceResponseModel CreateResourceResponseModel::fromJson(const Json& json)
{
    return {.id = requireString(json, "id")};
}

std::string CreateResourceResponseModel::debugText() const
{
    return "CreateResourceResponseModel(id: " + id + ")";
}

Json RemoteConfigResponseModel::toJson() const
{
    Json json = Json::object();
    json["config"] = config;
    return json;
}

RemoteConfigResponseModel RemoteConfigResponseModel::fromJson(const Json& json)
{
    // A missing config becomes an empty object, while a present non-object throws TypeError, which
    // getRemoteConfig turns into its empty-object answer.
    const Json* config = optionalObject(json, "config");
    if (config != nullptr && !config->is_object()) {
        throw TypeError("Expected object for \"config\" but found " + std::string(config->type_name()));
    }
    return {.config = config != nullptr ? *config : Json::object()};
}

std::string RemoteConfigResponseModel::debugText() const
{
    return "RemoteConfigResponseModel(config: " + compactText(config) + ")";
}

bool RemoteConfigResponseModel::operator==(const RemoteConfigResponseModel& other) const
{
    return sameJsonContent(config, other.config);
}

}  // namespace ferrolin

std::size_t
std::hash<ferrolin::AddLogRequestModel>::operator()(const ferrolin::AddLogRequestModel& value) const noexcept
{
    std::size_t seed = std::hash<std::string>{}(value.title);
    // The platform enters the hash by its enumerator value.
    seed = ferrolin::combine(seed, static_cast<std::size_t>(value.platform));
    seed = ferrolin::combine(seed, std::hash<std::string>{}(value.userId));
    seed = ferrolin::combine(seed, std::hash<std::string>{}(value.sessionId));
    seed = ferrolin::combine(seed, std::hash<std::string>{}(value.logType));
    // The payload goes through jsonContentHash, so payloads that sameJsonContent calls equal hash
    // alike, as operator== requires.
    return ferrolin::combine(seed, ferrolin::jsonContentHash(value.payload));
}

std::size_t std::hash<ferrolin::CreateResourceResponseModel>::operator()(
    const ferrolin::CreateResourceResponseModel& value) const noexcept
{
    return std::hash<std::string>{}(value.id);
}

std::size_t std::hash<ferrolin::RemoteConfigResponseModel>::operator()(
    const ferrolin::RemoteConfigResponseModel& value) const noexcept
{
    // Config alone decides equality, so it alone is hashed, by content.
    return ferrolin::jsonContentHash(value.config);
}
