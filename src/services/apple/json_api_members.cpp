/*
 * Implements the lenient and strict JSON:API readers on top of presentValue, numberOrText,
 * optionalObject and optionalString, and builds and looks up the "<type>/<id>" keys of included
 * resources. An absent object comes back as one shared empty object rather than null, so reads can
 * be chained, as relatedId does.
 */
#include "services/apple/json_api_members.h"

#include "foundation/json.h"
#include "foundation/text.h"

namespace ferrolin {

const Json& emptyJsonObject()
{
    // A function-local static is built once, on first call, so the reference handed out stays
    // valid for the rest of the program.
    static const Json kEmpty = Json::object();
    return kEmpty;
}

const Json& memberObject(const Json& parent, std::string_view key)
{
    const Json* value = presentValue(parent, key);
    return value != nullptr && value->is_object() ? *value : emptyJsonObject();
}

std::string memberText(const Json& parent, std::string_view key)
{
    const Json* value = presentValue(parent, key);
    // Only a string member is trimmed and returned; a number or any other kind gives empty text,
    // not its printed form.
    return value != nullptr && value->is_string() ? trim(value->get_ref<const std::string&>()) : std::string();
}

std::optional<double> memberNumber(const Json& parent, std::string_view key)
{
    const Json* value = presentValue(parent, key);
    return value != nullptr ? numberOrText(*value) : std::nullopt;
}

std::string relatedId(const Json& relationship)
{
    // Two lenient reads chained: a missing or non-object "data" yields the empty object, whose
    // "id" then reads as empty text.
    return memberText(memberObject(relationship, "data"), "id");
}

Json toOneRelationship(std::string_view type, const std::string& id)
{
    return Json{{"data", Json{{"type", std::string(type)}, {"id", id}}}};
}

const Json& objectOrEmpty(const Json& parent, std::string_view key)
{
    const Json* value = optionalObject(parent, key);
    return value != nullptr ? *value : emptyJsonObject();
}

std::string trimmedText(const Json& parent, std::string_view key)
{
    return trim(optionalString(parent, key).value_or(""));
}

const Json* includedResource(const IncludedIndex& index, std::string_view type, std::string_view id)
{
    // The key must be spelled exactly as resourceKey builds it, with no trimming here; for example
    // type "items" and id "42" look up "items/42".
    const auto found = index.find(std::string(type) + "/" + std::string(id));
    return found == index.end() ? nullptr : &found->second;
}

std::optional<std::string> resourceKey(const Json& resource)
{
    const std::string type = trimmedText(resource, "type");
    const std::string id = trimmedText(resource, "id");
    // Either part blank after trimming gives no key, so a key never reads like "/42" or "items/".
    if (type.empty() || id.empty()) {
        return std::nullopt;
    }
    return type + "/" + id;
}

}  // namespace ferrolin
