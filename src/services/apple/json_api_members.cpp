#include "services/apple/json_api_members.h"

#include "data/foundation/json.h"
#include "data/foundation/text.h"

namespace ferrolin {

const Json& memberObject(const Json& parent, std::string_view key)
{
    static const Json kEmpty = Json::object();
    const Json* value = presentValue(parent, key);
    return value != nullptr && value->is_object() ? *value : kEmpty;
}

std::string memberText(const Json& parent, std::string_view key)
{
    const Json* value = presentValue(parent, key);
    return value != nullptr && value->is_string() ? trim(value->get_ref<const std::string&>()) : std::string();
}

std::string relatedId(const Json& relationship)
{
    return memberText(memberObject(relationship, "data"), "id");
}

} // namespace ferrolin
