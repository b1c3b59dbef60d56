/*
 * Checks calls and bodies against a JSON API description. matchPathTemplate finds the path
 * template that a concrete path belongs to by comparing segments. collectSchemaProblems walks a
 * value through a schema, resolving $ref through `schemas`, and appends one text per problem to
 * `out`, each tagged with a slash-separated path into the value.
 */
#include "fakes/fake_api_schema.h"

#include <QFile>
#include <algorithm>
#include <regex>
#include <stdexcept>

#include "foundation/json.h"
#include "foundation/text.h"

namespace ferrolin {
Json loadApiDescription(const char* file)
{
    QFile input(QString::fromUtf8(file));
    if (!input.open(QIODevice::ReadOnly)) {
        throw std::runtime_error(std::string("cannot read ") + file);
    }
    return parseJson(input.readAll().toStdString());
}

std::vector<std::string> segmentsOf(const std::string& path)
{
    std::vector<std::string> segments = split(path, "/");
    // Removes empty segments, so a leading, trailing or doubled slash does not change the segment
    // count.
    std::erase_if(segments, [](const std::string& segment) { return segment.empty(); });
    return segments;
}

bool isParameter(const std::string& segment)
{
    return startsWith(segment, "{");
}

std::optional<std::string> matchPathTemplate(const Json& operations, const std::string& path)
{
    const std::vector<std::string> segments = segmentsOf(path);
    std::optional<std::string> best;
    // Starts below zero so that a template made only of parameters, with zero literals, can still
    // win.
    int bestLiterals = -1;
    for (const auto& [candidate, methods] : operations.items()) {
        const std::vector<std::string> parts = segmentsOf(candidate);
        if (parts.size() != segments.size()) {
            continue;
        }
        int literals = 0;
        bool matches = true;
        for (std::size_t i = 0; i < parts.size() && matches; ++i) {
            if (!isParameter(parts[i])) {
                matches = parts[i] == segments[i];
                ++literals;
            }
        }
        // The candidate with the most literal segments wins, so for "/v1/apps/1" the template
        // "/v1/apps/{id}" (2 literals) beats "/v1/{a}/{b}" (1). On a tie, the first one met in
        // iteration order is kept.
        if (matches && literals > bestLiterals) {
            best = candidate;
            bestLiterals = literals;
        }
    }
    return best;
}

void collectSchemaProblems(const Json& schemas, const Json& value, const Json& schemaOrReference,
                           const std::string& path, std::vector<std::string>& out)
{
    const Json* schema = &schemaOrReference;
    // Follows chains of references, using the $ref text as the key into `schemas`; a name that is
    // not there makes at() throw.
    while (schema->contains("$ref")) {
        schema = &schemas.at(schema->at("$ref").get<std::string>());
    }
    const std::string where = path.empty() ? "/" : path;
    // The value passes when any alternative gives no problems. Otherwise only the problems of the
    // alternative with the fewest are reported, the earliest on a tie, and the rest of this schema
    // is skipped.
    for (const char* alternatives : {"oneOf", "anyOf"}) {
        if (!schema->contains(alternatives)) {
            continue;
        }
        std::vector<std::string> best;
        for (const Json& alternative : schema->at(alternatives)) {
            std::vector<std::string> problems;
            collectSchemaProblems(schemas, value, alternative, path, problems);
            if (problems.empty()) {
                return;
            }
            if (best.empty() || problems.size() < best.size()) {
                best = std::move(problems);
            }
        }
        out.insert(out.end(), best.begin(), best.end());
        return;
    }
    // Null passes only with nullable: true and is not checked further.
    if (value.is_null()) {
        if (!schema->value("nullable", false)) {
            out.push_back(where + ": null not allowed");
        }
        return;
    }
    const std::string type = schema->value("type", "");
    // A schema without a type accepts any value; "number" also accepts integers.
    const bool typeMatches = type.empty() || (type == "object" && value.is_object())
        || (type == "array" && value.is_array()) || (type == "string" && value.is_string())
        || (type == "boolean" && value.is_boolean()) || (type == "integer" && value.is_number_integer())
        || (type == "number" && value.is_number());
    if (!typeMatches) {
        out.push_back(where + ": expected " + type + ", got " + value.type_name());
        return;
    }
    if (schema->contains("enum") && std::ranges::find(schema->at("enum"), value) == schema->at("enum").end()) {
        out.push_back(where + ": " + compactText(value) + " is not an allowed value");
    }
    static const std::regex kDate(R"(\d{4}-\d{2}-\d{2})");
    // Only the shape is checked, so "2026-13-45" passes.
    if (type == "string" && schema->value("format", "") == "date"
        && !std::regex_match(value.get_ref<const std::string&>(), kDate)) {
        out.push_back(where + ": " + value.get<std::string>() + " is not a date (YYYY-MM-DD)");
    }
    if (value.is_object()) {
        const Json properties = schema->value("properties", Json::object());
        for (const Json& required : schema->value("required", Json::array())) {
            if (!value.contains(required.get<std::string>())) {
                // Uses `path` rather than `where`, so at the root a missing member reads "/name",
                // not "//name".
                out.push_back(path + "/" + required.get<std::string>() + ": required member missing");
            }
        }
        for (const auto& [key, member] : value.items()) {
            if (properties.contains(key)) {
                collectSchemaProblems(schemas, member, properties.at(key), path + "/" + key, out);
            } else if (!properties.empty() && !schema->value("additionalProperties", false)) {
                out.push_back(path + "/" + key + ": member not in the schema");
            }
        }
    }
    if (value.is_array() && schema->contains("items")) {
        for (std::size_t i = 0; i < value.size(); ++i) {
            // Each element is checked against the one items schema, with its index as the path
            // segment, e.g. "/data/0".
            collectSchemaProblems(schemas, value.at(i), schema->at("items"), path + "/" + std::to_string(i), out);
        }
    }
}

}  // namespace ferrolin
