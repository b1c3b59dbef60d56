#include "services/http/http_client.h"

#include <gtest/gtest.h>

#include "services/http/http_error.h"

namespace ferrolin {
namespace {

TEST(HttpResponseHeader, LooksUpNamesWithoutRegardToCase)
{
    const HttpResponse response{.status = 200,
                                .headers = {{"Content-Type", "application/json"},
                                            {"retry-after", "5"},
                                            {"X-Rate-Limit", "first"},
                                            {"x-rate-limit", "second"}}};
    struct Case {
        std::string name;
        std::string value;
    };
    for (const Case& c :
         {Case{"content-type", "application/json"}, Case{"CONTENT-TYPE", "application/json"}, Case{"Retry-After", "5"},
          Case{"x-RATE-limit", "first"}, Case{"Location", ""}, Case{"", ""}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(response.header(c.name), c.value);
    }
}

TEST(HttpErrorTexts, NameTheUrlWithoutItsQuery)
{
    struct Case {
        HttpError error;
        HttpError::Kind kind;
        std::string text;
    };
    for (const Case& c :
         {Case{HttpError::timedOut("https://host/v1/apps?limit=200#top", std::chrono::milliseconds(45000)),
               HttpError::Kind::timeout, "Request to https://host/v1/apps timed out after 45000 ms"},
          Case{HttpError::connectionFailed("http://127.0.0.1:9/x?a=b", "Connection refused"),
               HttpError::Kind::connection, "Could not open a connection to http://127.0.0.1:9/x: Connection refused"},
          Case{HttpError::networkFailed("https://host/path", "SSL handshake failed"), HttpError::Kind::network,
               "Network error for https://host/path: SSL handshake failed"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.error.kind(), c.kind);
        EXPECT_STREQ(c.error.what(), c.text.c_str());
        EXPECT_EQ(c.error.message(), c.text);
    }
}

}  // namespace
}  // namespace ferrolin
