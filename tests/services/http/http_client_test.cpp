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
        bool mayHaveReachedServer;
    };
    for (const Case& c :
         {Case{HttpError::timedOut("https://host/v1/apps?limit=200#top", std::chrono::milliseconds(45000)),
               HttpError::Kind::timeout, "Request to https://host/v1/apps timed out after 45000 ms", true},
          Case{HttpError::connectionFailed("http://127.0.0.1:9/x?a=b", "Connection refused"),
               HttpError::Kind::connection, "Could not open a connection to http://127.0.0.1:9/x: Connection refused",
               false},
          Case{HttpError::networkFailed("https://host/path", "Connection closed"), HttpError::Kind::network,
               "Network error for https://host/path: Connection closed", true},
          Case{HttpError::answerTooLarge("https://host/big?page=2", kDefaultMaxResponseBytes), HttpError::Kind::network,
               "The answer from https://host/big is larger than 32 MB", true},
          Case{HttpError::answerTooLarge("https://host/big", 1536), HttpError::Kind::network,
               "The answer from https://host/big is larger than 1536 bytes", true},
          Case{HttpError::tooManyRedirects("https://host/loop?page=2"), HttpError::Kind::network,
               "Too many redirects for https://host/loop", true}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.error.kind(), c.kind);
        EXPECT_STREQ(c.error.what(), c.text.c_str());
        EXPECT_EQ(c.error.message(), c.text);
        EXPECT_EQ(c.error.mayHaveReachedServer(), c.mayHaveReachedServer);
    }
}

// Fakes script errors by kind: a connection that could not be opened carried nothing; when in
// doubt, the request may have arrived.
TEST(HttpErrorReach, FollowsTheKindUnlessGiven)
{
    struct Case {
        HttpError error;
        bool mayHaveReachedServer;
    };
    for (const Case& c : {Case{HttpError(HttpError::Kind::connection, "refused"), false},
                          Case{HttpError(HttpError::Kind::network, "reset"), true},
                          Case{HttpError(HttpError::Kind::timeout, "timed out"), true},
                          Case{HttpError(HttpError::Kind::timeout, "timed out", HttpError::Reach::none), false},
                          Case{HttpError(HttpError::Kind::connection, "closed", HttpError::Reach::possible), true}}) {
        SCOPED_TRACE(c.error.what());
        EXPECT_EQ(c.error.mayHaveReachedServer(), c.mayHaveReachedServer);
    }
}

}  // namespace
}  // namespace ferrolin
