#include "services/google/google_api_exception.h"

#include "foundation/json.h"

namespace ferrolin {
namespace {

std::string describe(std::string_view what, int statusCode, const std::optional<std::string>& apiMessage)
{
    std::string text = std::string(what) + " (HTTP " + std::to_string(statusCode) + ")";
    if (apiMessage && !apiMessage->empty()) {
        text += ": " + *apiMessage;
    }
    return text;
}

std::optional<std::string> textMember(const Json& object, std::string_view key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? std::optional(found->get<std::string>()) : std::nullopt;
}

std::optional<std::string> messageOf(std::string_view body)
{
    const Json answer = Json::parse(body, nullptr, false);
    if (!answer.is_object() || !answer.contains("error")) {
        return std::nullopt;
    }
    const Json& error = answer.at("error");
    if (error.is_object()) {
        return textMember(error, "message");
    }
    if (error.is_string()) {
        const std::optional<std::string> description = textMember(answer, "error_description");
        return error.get<std::string>() + (description ? ": " + *description : "");
    }
    return std::nullopt;
}

}  // namespace

GoogleApiException::GoogleApiException(std::string_view what, int statusCode, std::optional<std::string> apiMessage)
    : MessageError(describe(what, statusCode, apiMessage))
    , statusCode_(statusCode)
{ }

GoogleApiException GoogleApiException::fromResponse(std::string_view what, int statusCode, std::string_view body)
{
    return GoogleApiException(what, statusCode, messageOf(body));
}

}  // namespace ferrolin
