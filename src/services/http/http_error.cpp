#include "services/http/http_error.h"

#include <string>

namespace ferrolin {

namespace {

std::string withoutQuery(std::string_view url)
{
    return std::string(url.substr(0, url.find_first_of("?#")));
}

}  // namespace

HttpError HttpError::timedOut(std::string_view url, std::chrono::milliseconds timeout)
{
    return HttpError(Kind::timeout,
                     "Request to " + withoutQuery(url) + " timed out after " + std::to_string(timeout.count()) + " ms");
}

HttpError HttpError::connectionFailed(std::string_view url, std::string_view detail)
{
    return HttpError(Kind::connection,
                     "Could not open a connection to " + withoutQuery(url) + ": " + std::string(detail));
}

HttpError HttpError::networkFailed(std::string_view url, std::string_view detail)
{
    return HttpError(Kind::network, "Network error for " + withoutQuery(url) + ": " + std::string(detail));
}

}  // namespace ferrolin
