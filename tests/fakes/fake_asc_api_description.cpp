/*
 * Checks requests to the fake App Store Connect server against a loaded API description, answering
 * with Apple-style error responses or nothing when the request passes. refusal() resolves the
 * request path to a path template. For a described method it runs queryRefusal and then
 * bodyRefusal, so a bad query is reported before a bad body. An undescribed method on a known
 * resource gets a 403 that lists the operations the resource does allow. The description is loaded
 * once, as a function-local static, and holds operations keyed by path template, then HTTP verb,
 * plus the schemas used to validate bodies.
 */
#include "fakes/fake_asc_api_description.h"

#include <map>
#include <regex>
#include <set>

#include "fakes/fake_api_schema.h"
#include "fakes/fake_app_store_connect.h"
#include "foundation/text.h"

namespace ferrolin {
namespace {

HttpResponse parameterError(const std::string& code, const std::string& title, const std::string& detail,
                            const std::string& parameter)
{
    // A 400 whose error source names the offending parameter.
    return FakeAppStoreConnect::errorResponse(400, code, title, detail, Json{{"parameter", parameter}});
}

HttpResponse entityError(const std::string& detail, const std::string& pointer)
{
    // A 409 whose error source is a JSON pointer into the request body.
    return FakeAppStoreConnect::errorResponse(409, "ENTITY_ERROR", "There is a problem with the request entity", detail,
                                              Json{{"pointer", pointer}});
}

bool isWholeNumber(const std::string& text)
{
    // Allowing at most nine digits keeps std::stoi within int range. For example, "200" passes,
    // while "", "-1", "1e3" and "1234567890" fail.
    return !text.empty() && text.size() < 10 && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

const FakeAscApiDescription& FakeAscApiDescription::instance()
{
    // Built once on first use; the constructor needs both "operations" and "schemas" keys in the
    // loaded description.
    static const FakeAscApiDescription description(loadApiDescription(FERROLIN_ASC_API_DESCRIPTION));
    return description;
}

FakeAscApiDescription::FakeAscApiDescription(Json description)
    : operations_(std::move(description.at("operations")))
    , schemas_(std::move(description.at("schemas")))
{ }

std::optional<std::string> FakeAscApiDescription::templateOf(const std::string& path) const
{
    return matchPathTemplate(operations_, path);
}

std::optional<HttpResponse> FakeAscApiDescription::refusal(const FakeAscRequest& request) const
{
    const std::string& method = request.raw.method;
    // For example, if only "/v1/apps/{id}" is described, "/v1/apps" matches nothing but
    // "/v1/apps/x" matches, so the template becomes "/v1/apps"; the five stripped characters are
    // "/{id}".
    std::optional<std::string> found = templateOf(request.path);
    if (!found) {
        // A collection path that exists only as the parent of "/{id}" still names a resource.
        const std::optional<std::string> instance = templateOf(request.path + "/x");
        if (instance && endsWith(*instance, "/{id}")) {
            found = instance->substr(0, instance->size() - 5);
        }
    }
    if (!found) {
        return FakeAppStoreConnect::notFoundResponse("The path provided does not match a defined resource type.");
    }
    // A collection template found through its instance path may have no operations entry of its
    // own, which sends it to the 403 below.
    if (operations_.contains(*found) && operations_.at(*found).contains(method)) {
        const Json& operation = operations_.at(*found).at(method);
        if (std::optional<HttpResponse> refused = queryRefusal(request, operation)) {
            return refused;
        }
        return bodyRefusal(request, operation);
    }
    static const std::map<std::string, std::string> kNames{
        {"POST", "CREATE"}, {"GET", "GET_INSTANCE"}, {"PATCH", "UPDATE"}, {"DELETE", "DELETE"}};
    const std::vector<std::string> parts = segmentsOf(*found);
    // A template ending in a parameter segment names an instance, whose resource is the segment
    // before it; otherwise the resource is the second segment.
    const bool collection = !isParameter(parts.back());
    const std::string resource = collection ? parts.at(1) : parts.at(parts.size() - 2);
    // kNames.at throws std::out_of_range for a method outside POST, GET, PATCH and DELETE.
    const std::string asked = method == "GET" && collection ? "GET_COLLECTION" : kNames.at(method);
    // The resource's operations over its collection and instance paths, sorted as Apple lists them.
    const std::string base = endsWith(*found, "/{id}") ? found->substr(0, found->size() - 5) : *found;
    std::set<std::string> allowed;
    // Both templates contribute. POST on "/v1/apps" plus GET and PATCH on "/v1/apps/{id}" give
    // "CREATE, GET_INSTANCE, UPDATE", in std::set order.
    for (const auto& [path, isCollection] : {std::pair{base, true}, std::pair{base + "/{id}", false}}) {
        if (operations_.contains(path)) {
            for (const auto& [verb, operation] : operations_.at(path).items()) {
                allowed.insert(verb == "GET" && isCollection ? "GET_COLLECTION" : kNames.at(verb));
            }
        }
    }
    return FakeAppStoreConnect::errorResponse(
        403, "FORBIDDEN_ERROR", "The given operation is not allowed",
        "The resource '" + resource + "' does not allow '" + asked
            + "'. Allowed operations are: " + join(std::vector<std::string>(allowed.begin(), allowed.end()), ", "));
}

std::optional<HttpResponse> FakeAscApiDescription::queryRefusal(const FakeAscRequest& request,
                                                                const Json& operation) const
{
    const Json& parameters = operation.at("query");
    // Keys are collected for the required check below; cursor counts as seen but is never
    // validated.
    std::set<std::string> seen;
    for (const auto& [key, value] : request.query) {
        seen.insert(key);
        if (key == "cursor") {
            continue;
        }
        if (!parameters.contains(key)) {
            return parameterError("PARAMETER_ERROR.ILLEGAL", "A parameter is not allowed for this request",
                                  "The parameter '" + key + "' can not be used with this request", key);
        }
        const Json& parameter = parameters.at(key);
        // Array parameters are split on commas and each item is checked against the enum, so
        // "name,bogus" fails on "bogus".
        const std::vector<std::string> values
            = parameter.at("array").get<bool>() ? split(value, ",") : std::vector<std::string>{value};
        for (const std::string& item : values) {
            if (parameter.contains("enum")
                && std::ranges::find(parameter.at("enum"), Json(item)) == parameter.at("enum").end()) {
                return parameterError("PARAMETER_ERROR.INVALID", "A parameter has an invalid value",
                                      "'" + item + "' is not a valid value for the parameter '" + key + "'.", key);
            }
        }
        // Any limit or limit[...] parameter must lie between 1 and its maximum when one is given;
        // the value is checked whole, not split.
        if (key == "limit" || startsWith(key, "limit[")) {
            if (!isWholeNumber(value) || std::stoi(value) < 1
                || (parameter.contains("maximum") && std::stoi(value) > parameter.at("maximum").get<int>())) {
                return parameterError("PARAMETER_ERROR.INVALID", "A parameter has an invalid value",
                                      "'" + value + "' is not a valid value for the parameter '" + key + "'.", key);
            }
        }
    }
    // Required parameters are checked only after every given key, so an illegal or invalid
    // parameter is reported before a missing one.
    for (const auto& [key, parameter] : parameters.items()) {
        if (parameter.value("required", false) && !seen.contains(key)) {
            return parameterError("PARAMETER_ERROR.REQUIRED", "A parameter is required",
                                  "The parameter '" + key + "' is required.", key);
        }
    }
    return std::nullopt;
}

std::optional<HttpResponse> FakeAscApiDescription::bodyRefusal(const FakeAscRequest& request,
                                                               const Json& operation) const
{
    if (!operation.contains("body")) {
        // An operation without a body schema refuses any non-empty body, pointing at "/".
        return request.raw.body.empty() ? std::nullopt
                                        : std::optional<HttpResponse>(entityError("This request takes no body.", "/"));
    }
    Json body;
    try {
        body = request.jsonBody();
    } catch (const std::exception&) {
        return entityError("The request body is not valid JSON.", "/");
    }
    // Only the first problem is reported; its pointer is taken as the text before that problem's
    // first colon.
    const std::vector<std::string> problems = schemaProblems(body, operation.at("body").get<std::string>());
    if (!problems.empty()) {
        return entityError(problems.front(), split(problems.front(), ":").front());
    }
    if (!body.contains("included")) {
        return std::nullopt;
    }
    // Inline creation: every included resource has a ${local-id} that data.relationships names,
    // and every ${…} that data.relationships names is included, once.
    static const std::regex kLocalId(R"(\$\{[^}]+\})");
    std::set<std::string> referenced;
    // A missing relationships object counts as empty. A missing or null data becomes [null], and
    // the is_object check then skips it.
    const Json relationships = body.at("data").value("relationships", Json::object());
    for (const auto& [name, relationship] : relationships.items()) {
        const Json data = relationship.value("data", Json());
        const Json items = data.is_array() ? data : Json::array({data});
        for (const Json& item : items) {
            if (item.is_object()) {
                // References and included resources are matched on "type/id" keys.
                referenced.insert(item.value("type", "") + "/" + item.value("id", ""));
            }
        }
    }
    std::set<std::string> includedKeys;
    for (std::size_t i = 0; i < body.at("included").size(); ++i) {
        const Json& item = body.at("included").at(i);
        const std::string id = item.value("id", "");
        const std::string key = item.value("type", "") + "/" + id;
        const std::string pointer = "/included/" + std::to_string(i) + "/id";
        // regex_match needs the whole id to be one ${...} token: "${price1}" passes, "123" fails.
        if (!std::regex_match(id, kLocalId)) {
            return entityError("The id '" + id + "' has an invalid format for a new resource.", pointer);
        }
        // Duplicates are detected on type and id together, so the same local id under two types
        // passes this check.
        if (!includedKeys.insert(key).second) {
            return entityError("The id '" + id + "' is used more than once.", pointer);
        }
        if (!referenced.contains(key)) {
            return entityError("The included resource '" + id + "' is not referenced by a relationship.", pointer);
        }
    }
    // Only references whose id starts with ${ must be included; references to existing ids such as
    // "123" need no included resource.
    for (const std::string& key : referenced) {
        if (contains(key, "/${") && !includedKeys.contains(key)) {
            return entityError("No included resource has the id '" + key.substr(key.find('/') + 1) + "'.",
                               "/data/relationships");
        }
    }
    return std::nullopt;
}

std::vector<std::string> FakeAscApiDescription::schemaProblems(const Json& value, const std::string& schemaName) const
{
    std::vector<std::string> problems;
    // Validation starts from a $ref to the named schema with an empty path, so reported paths are
    // relative to the body root.
    collectSchemaProblems(schemas_, value, Json{{"$ref", schemaName}}, "", problems);
    return problems;
}

}  // namespace ferrolin
