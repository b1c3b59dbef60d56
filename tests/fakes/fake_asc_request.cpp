#include "fakes/fake_asc_request.h"

#include "foundation/json.h"

namespace ferrolin {

std::optional<std::string> FakeAscRequest::queryValue(std::string_view name) const
{
    for (const auto& [key, value] : query) {
        if (key == name) {
            return value;
        }
    }
    return std::nullopt;
}

Json FakeAscRequest::jsonBody() const
{
    return parseJson(raw.body);
}

}  // namespace ferrolin
