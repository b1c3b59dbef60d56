#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/json_fwd.h"

// Readers of App Store Connect JSON:API documents, in two families. The lenient ones read a
// member that is missing, null or of another kind than documented as empty. The strict ones read
// a missing or null member as empty too, but throw TypeError ("Expected <kind> for "<key>" but
// found <json type>") for a member of the wrong kind, for readers whose callers report that.

namespace ferrolin {

// "<type>/<id>" to an answer's included resource (AppleTransport::buildIncludedIndex).
using IncludedIndex = std::map<std::string, Json>;

// The one empty JSON object that readers hand out for an absent object.
[[nodiscard]] const Json& emptyJsonObject();

// Lenient: the object under the key; an empty object when it is absent or not an object.
[[nodiscard]] const Json& memberObject(const Json& parent, std::string_view key);

// Lenient: the text under the key, trimmed; empty when it is absent or not a text.
[[nodiscard]] std::string memberText(const Json& parent, std::string_view key);

// Lenient: the number under the key, or a text holding one; none for anything else.
[[nodiscard]] std::optional<double> memberNumber(const Json& parent, std::string_view key);

// Lenient: the trimmed "id" of a relationship's "data" object; empty when there is none.
[[nodiscard]] std::string relatedId(const Json& relationship);
// A to-one relationship of a request body, the form relatedId reads: {"data": {"type", "id"}}.
[[nodiscard]] Json toOneRelationship(std::string_view type, const std::string& id);

// Strict: the object under the key; an empty object when it is absent.
[[nodiscard]] const Json& objectOrEmpty(const Json& parent, std::string_view key);

// Strict: the text under the key, trimmed; empty when it is absent.
[[nodiscard]] std::string trimmedText(const Json& parent, std::string_view key);

// "<type>/<id>" of a resource (both trimmed, case kept), none when either is absent or blank;
// strict, like trimmedText.
[[nodiscard]] std::optional<std::string> resourceKey(const Json& resource);

// The included resource of the type and id (both as the index keys them); nullptr when absent.
[[nodiscard]] const Json* includedResource(const IncludedIndex& index, std::string_view type, std::string_view id);

}  // namespace ferrolin
