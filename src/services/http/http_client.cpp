#include "services/http/http_client.h"

#include "foundation/text.h"

namespace ferrolin {

std::string HttpResponse::header(std::string_view name) const
{
    const std::string wanted = toLowerAscii(name);
    for (const auto& [headerName, value] : headers) {
        if (toLowerAscii(headerName) == wanted) {
            return value;
        }
    }
    return {};
}

}  // namespace ferrolin
