/*
 * Builds the messages of HttpError's named constructors: each strips the URL's query and fragment,
 * then fixes the error's kind and whether the request may have reached the server.
 */
#include "services/http/http_error.h"

#include <string>

namespace ferrolin {

namespace {

std::string withoutQuery(std::string_view url)
{
    // Cuts at the first '?' or '#'; with neither, find_first_of yields npos and the whole URL is
    // kept.
    return std::string(url.substr(0, url.find_first_of("?#")));
}

std::string sizeText(std::size_t bytes)
{
    constexpr std::size_t kMegabyte = 1024 * 1024;
    // Whole mebibytes read as MB: 33554432 gives "32 MB", 1500000 gives "1500000 bytes"; zero also
    // reads "0 MB".
    if (bytes % kMegabyte == 0) {
        return std::to_string(bytes / kMegabyte) + " MB";
    }
    return std::to_string(bytes) + " bytes";
}

}  // namespace

HttpError HttpError::timedOut(std::string_view url, std::chrono::milliseconds timeout)
{
    return HttpError(Kind::timeout,
                     "Request to " + withoutQuery(url) + " timed out after " + std::to_string(timeout.count()) + " ms",
                     Reach::possible);
}

HttpError HttpError::connectionFailed(std::string_view url, std::string_view detail)
{
    // Only this constructor passes Reach::none, so among these errors mayHaveReachedServer() is
    // false for it alone.
    return HttpError(Kind::connection,
                     "Could not open a connection to " + withoutQuery(url) + ": " + std::string(detail), Reach::none);
}

HttpError HttpError::networkFailed(std::string_view url, std::string_view detail)
{
    return HttpError(Kind::network, "Network error for " + withoutQuery(url) + ": " + std::string(detail),
                     Reach::possible);
}

HttpError HttpError::answerTooLarge(std::string_view url, std::size_t maxBytes)
{
    return HttpError(Kind::network, "The answer from " + withoutQuery(url) + " is larger than " + sizeText(maxBytes),
                     Reach::possible);
}

HttpError HttpError::tooManyRedirects(std::string_view url)
{
    return HttpError(Kind::network, "Too many redirects for " + withoutQuery(url), Reach::possible);
}

}  // namespace ferrolin
