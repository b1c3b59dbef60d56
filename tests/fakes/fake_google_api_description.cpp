/*
 * Checks a request against the operations and schemas loaded from the API description, and returns
 * Google's error answer for the first problem found. refusal finds the operation by path template
 * and HTTP method. It then lets queryRefusal check each given query parameter and the required
 * ones, and bodyRefusal check the JSON body against the operation's request schema. The
 * description is read into one instance shared by the whole process, and each check returns at its
 * first failure.
 */
#include "fakes/fake_google_api_description.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "fakes/fake_api_schema.h"
#include "fakes/fake_google_play.h"
#include "foundation/number_text.h"
#include "foundation/text.h"

namespace ferrolin {
namespace {

// Parameters every Google API method takes besides its own.
const std::set<std::string, std::less<>> kStandardParameters{
    "$.xgafv",     "access_token", "alt",       "callback",   "fields",         "key",
    "oauth_token", "prettyPrint",  "quotaUser", "uploadType", "upload_protocol"};

// Google names fields in its messages in snake case ("page_size", "regions_version.version").
std::string snakeCase(std::string_view name)
{
    // Each uppercase ASCII letter becomes an underscore followed by its lowercase form: pageSize
    // gives page_size, and regionsVersion.version gives regions_version.version.
    std::string out;
    for (const char c : name) {
        if (c >= 'A' && c <= 'Z') {
            out += '_';
            out += static_cast<char>(c - 'A' + 'a');
        } else {
            out += c;
        }
    }
    return out;
}

HttpResponse invalidArgument(std::string message)
{
    return FakeGooglePlay::apiError(400, std::move(message), "badRequest");
}

std::optional<HttpResponse> invalidValue(const std::string& name, const std::string& type, const std::string& value)
{
    // Example: key pageSize with value ten and type TYPE_INT32 gives the message Invalid value at
    // 'page_size' (TYPE_INT32), "ten".
    return invalidArgument("Invalid value at '" + snakeCase(name) + "' (" + type + "), \"" + value + "\"");
}

}  // namespace

const FakeGoogleApiDescription& FakeGoogleApiDescription::instance()
{
    // A function-local static, so the description is loaded on first use and every later call
    // shares it.
    static const FakeGoogleApiDescription description(loadApiDescription(FERROLIN_GOOGLE_API_DESCRIPTION));
    return description;
}

FakeGoogleApiDescription::FakeGoogleApiDescription(Json description)
    : operations_(std::move(description.at("operations")))
    , schemas_(std::move(description.at("schemas")))
{ }

std::optional<HttpResponse> FakeGoogleApiDescription::refusal(const FakeAscRequest& request) const
{
    const std::optional<std::string> found = matchPathTemplate(operations_, request.path);
    // No matching path template, or a template without this HTTP method, both answer 404 before
    // any parameter is looked at.
    if (!found || !operations_.at(*found).contains(request.raw.method)) {
        return FakeGooglePlay::apiError(404, "Requested entity was not found.", "notFound");
    }
    const Json& operation = operations_.at(*found).at(request.raw.method);
    // Query problems are reported before body problems, so a request wrong in both gets the query
    // error.
    if (std::optional<HttpResponse> refused = queryRefusal(request, operation)) {
        return refused;
    }
    return bodyRefusal(request, operation);
}

std::optional<HttpResponse> FakeGoogleApiDescription::queryRefusal(const FakeAscRequest& request, const Json& operation)
{
    const Json& parameters = operation.at("query");
    std::set<std::string> seen;
    for (const auto& [key, value] : request.query) {
        // Standard parameters are accepted on every operation and skip every check below,
        // including the one for repeated values.
        if (kStandardParameters.contains(key)) {
            continue;
        }
        if (!parameters.contains(key)) {
            return invalidArgument("Invalid JSON payload received. Unknown name \"" + key
                                   + "\": Cannot bind query parameter. Field '" + key
                                   + "' could not be found in request message.");
        }
        const Json& parameter = parameters.at(key);
        // A second value for a parameter not marked repeated is refused: pageSize=1&pageSize=2
        // gives 400 on the second pair.
        if (seen.contains(key) && !parameter.value("repeated", false)) {
            return invalidArgument("Invalid JSON payload received. Repeated values for field '" + snakeCase(key)
                                   + "'.");
        }
        seen.insert(key);
        // The type defaults to string, which takes any value. Integers must parse, booleans must
        // be exactly true or false, and a value of a parameter with an enum must be one of its
        // listed values.
        const std::string type = parameter.value("type", "string");
        if (type == "integer" && !parseInteger(value)) {
            return invalidValue(key, "TYPE_INT32", value);
        }
        if (type == "boolean" && value != "true" && value != "false") {
            return invalidValue(key, "TYPE_BOOL", value);
        }
        if (parameter.contains("enum")
            && std::ranges::find(parameter.at("enum"), Json(value)) == parameter.at("enum").end()) {
            return invalidValue(key, "TYPE_ENUM", value);
        }
    }
    // Required parameters are checked only after every given one, so an unknown or mistyped
    // parameter is reported first; a value that is only whitespace counts as missing.
    for (const auto& [key, parameter] : parameters.items()) {
        const auto given = request.queryValue(key);
        if (parameter.value("required", false) && (!given || trim(*given).empty())) {
            return invalidArgument(snakeCase(key) + " must be set.");
        }
    }
    return std::nullopt;
}

std::optional<HttpResponse> FakeGoogleApiDescription::bodyRefusal(const FakeAscRequest& request,
                                                                  const Json& operation) const
{
    // An operation without a body schema takes any body, including invalid JSON.
    if (!operation.contains("body")) {
        return std::nullopt;
    }
    Json body = Json::object();
    // A blank body is checked as an empty object rather than refused as unparsable.
    if (!trim(request.raw.body).empty()) {
        body = Json::parse(request.raw.body, nullptr, false);
        if (body.is_discarded()) {
            return invalidArgument("Invalid JSON payload received. Unexpected token.");
        }
    }
    std::vector<std::string> problems;
    // The body is checked as a reference to the operation's named schema, starting at the root
    // path; only the first problem collected is reported.
    collectSchemaProblems(schemas_, body, Json{{"$ref", operation.at("body")}}, "", problems);
    if (!problems.empty()) {
        return invalidArgument("Invalid JSON payload received. " + problems.front());
    }
    return std::nullopt;
}

}  // namespace ferrolin
