#include "services/http/http_client.h"

#include "foundation/text.h"

namespace ferrolin {

std::string headerValue(const HttpHeaders& headers, std::string_view name)
{
    const std::string wanted = toLowerAscii(name);
    for (const auto& [headerName, value] : headers) {
        if (toLowerAscii(headerName) == wanted) {
            return value;
        }
    }
    return {};
}

std::string HttpRequest::header(std::string_view name) const
{
    return headerValue(headers, name);
}

std::string HttpResponse::header(std::string_view name) const
{
    return headerValue(headers, name);
}

}  // namespace ferrolin
