/*
 * Header lookups shared by requests and responses, and the rule for sending a request again,
 * decided from its method, its Repeatable mark and how its last sending ended.
 */
#include "services/http/http_client.h"

#include "foundation/text.h"

namespace ferrolin {

std::string headerValue(const HttpHeaders& headers, std::string_view name)
{
    // Both names are lowered, so any spelling matches; with repeated names the first one in the
    // list wins.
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

bool HttpRequest::mayBeRepeated() const
{
    const std::string verb = toUpperAscii(method);
    return repeatable == Repeatable::yes || verb == "GET" || verb == "HEAD";
}

bool maySendAgain(Repeatable repeatable, SendingEnd end)
{
    // After turnedAway or notSent the server did nothing, so any request may go again; the other
    // two fall through to the request's own mark.
    switch (end) {
    case SendingEnd::turnedAway:
    case SendingEnd::notSent:
        return true;
    case SendingEnd::answered:
    case SendingEnd::answerLost:
        break;
    }
    return repeatable == Repeatable::yes;
}

SendingEnd sendingEndOfAnswer(int status)
{
    return status == 429 ? SendingEnd::turnedAway : SendingEnd::answered;
}

bool maySendAgain(const HttpRequest& request, SendingEnd end)
{
    return maySendAgain(request.mayBeRepeated() ? Repeatable::yes : Repeatable::no, end);
}

std::string HttpResponse::header(std::string_view name) const
{
    return headerValue(headers, name);
}

}  // namespace ferrolin
