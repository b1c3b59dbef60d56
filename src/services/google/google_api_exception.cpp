/*
 * Turns a Google error answer into the text and detail subjects of a GoogleApiException.
 * fromResponse parses the body without throwing. messageOf takes the message from either the APIs'
 * error object or the token endpoint's error string, and detailSubjectsOf collects the strings of
 * the typed details. describe formats the final text. A body that is not JSON gives neither a
 * message nor subjects.
 */
#include "services/google/google_api_exception.h"

#include <utility>

#include "foundation/json.h"

namespace ferrolin {
namespace {

std::string describe(std::string_view what, int statusCode, const std::optional<std::string>& apiMessage)
{
    // For example, describe("Token exchange failed", 400, "bad key") gives "Token exchange failed
    // (HTTP 400): bad key"; an absent or empty message leaves "Token exchange failed (HTTP 400)".
    std::string text = std::string(what) + " (HTTP " + std::to_string(statusCode) + ")";
    if (apiMessage && !apiMessage->empty()) {
        text += ": " + *apiMessage;
    }
    return text;
}

std::optional<std::string> textMember(const Json& object, std::string_view key)
{
    // A missing key or a non-string value gives none instead of throwing, so malformed answers
    // never raise here.
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? std::optional(found->get<std::string>()) : std::nullopt;
}

// Whether a detail's "@type" names the google.rpc message.
bool isDetailOfType(const Json& detail, std::string_view type)
{
    const std::optional<std::string> name = textMember(detail, "@type");
    // A suffix match, so any prefix before the slash in the type URL is accepted, as long as it
    // ends in "/google.rpc.<type>".
    return name && name->ends_with("/google.rpc." + std::string(type));
}

std::vector<std::string> detailSubjectsOf(const Json& answer)
{
    std::vector<std::string> subjects;
    const auto error = answer.find("error");
    if (error == answer.end() || !error->is_object()) {
        return subjects;
    }
    const auto details = error->find("details");
    if (details == error->end() || !details->is_array()) {
        return subjects;
    }
    // Only string values are kept; a field, reason or metadata value of any other JSON type is
    // skipped without notice.
    const auto addText = [&subjects](const Json& value) {
        if (value.is_string()) {
            subjects.push_back(value.get<std::string>());
        }
    };
    for (const Json& detail : *details) {
        if (!detail.is_object()) {
            continue;
        }
        if (isDetailOfType(detail, "BadRequest")) {
            const auto violations = detail.find("fieldViolations");
            if (violations != detail.end() && violations->is_array()) {
                for (const Json& violation : *violations) {
                    if (violation.is_object() && violation.contains("field")) {
                        addText(violation.at("field"));
                    }
                }
            }
        } else if (isDetailOfType(detail, "ErrorInfo")) {
            if (detail.contains("reason")) {
                addText(detail.at("reason"));
            }
            const auto metadata = detail.find("metadata");
            if (metadata != detail.end() && metadata->is_object()) {
                // Iterating a JSON object visits its values, so the metadata keys are dropped and
                // only the string values are added.
                for (const Json& value : *metadata) {
                    addText(value);
                }
            }
        }
    }
    return subjects;
}

std::optional<std::string> messageOf(const Json& answer)
{
    // A non-object answer, including the discarded value of a failed parse, carries no message.
    if (!answer.is_object() || !answer.contains("error")) {
        return std::nullopt;
    }
    const Json& error = answer.at("error");
    if (error.is_object()) {
        return textMember(error, "message");
    }
    if (error.is_string()) {
        const std::optional<std::string> description = textMember(answer, "error_description");
        // For a token-endpoint answer such as
        // {"error":"invalid_grant","error_description":"Invalid JWT"}, this gives "invalid_grant:
        // Invalid JWT"; without a description it gives the error code alone.
        return error.get<std::string>() + (description ? ": " + *description : "");
    }
    return std::nullopt;
}

}  // namespace

GoogleApiException::GoogleApiException(std::string_view what, int statusCode, std::optional<std::string> apiMessage,
                                       std::vector<std::string> detailSubjects)
    : MessageError(describe(what, statusCode, apiMessage))
    , statusCode_(statusCode)
    , detailSubjects_(std::move(detailSubjects))
{ }

GoogleApiException GoogleApiException::fromResponse(std::string_view what, int statusCode, std::string_view body)
{
    // With no callback and exceptions turned off, a body that is not JSON parses to a discarded
    // value instead of throwing. That value is not an object, so both the message and the subjects
    // come out empty.
    const Json answer = Json::parse(body, nullptr, false);
    return GoogleApiException(what, statusCode, messageOf(answer),
                              answer.is_object() ? detailSubjectsOf(answer) : std::vector<std::string>{});
}

}  // namespace ferrolin
