#pragma once

#include <optional>
#include <string>
#include <vector>

#include "foundation/json_fwd.h"

namespace ferrolin {

// Shared by the fake servers that answer from a store's own API description (operations.json
// beside each fake, written by its make_operations.py): "operations" maps path templates
// ("/v1/apps/{id}") to methods, "schemas" maps names to trimmed JSON schemas (type, enum,
// format, required, nullable, properties, items, additionalProperties, oneOf/anyOf, {"$ref": name}).

// The description file, parsed; throws when it cannot be read.
[[nodiscard]] Json loadApiDescription(const char* file);
// The non-empty segments of a path.
[[nodiscard]] std::vector<std::string> segmentsOf(const std::string& path);
// Whether a template segment is a parameter ("{id}").
[[nodiscard]] bool isParameter(const std::string& segment);
// The path template that matches the path, literal segments preferred; none for an unknown path.
[[nodiscard]] std::optional<std::string> matchPathTemplate(const Json& operations, const std::string& path);

// The problems of a value against a schema, one text per problem ("/data/attributes/x: member not
// in the schema"), appended to `out`; `path` is the value's JSON pointer.
void collectSchemaProblems(const Json& schemas, const Json& value, const Json& schema, const std::string& path,
                           std::vector<std::string>& out);

}  // namespace ferrolin
