#include "services/google/google_token_cache.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/fake_http_client.h"
#include "fakes/google_client_harness.h"
#include "fakes/task_test_support.h"
#include "foundation/clock.h"

namespace ferrolin {
namespace {

TEST(GoogleTokenCacheFault, TokenLifetimesFromTheAnswerStayInATokensRange)
{
    struct Case {
        std::string expiresIn;
        // The last second after the exchange at which the token is still reused; none when the
        // very next call exchanges again.
        std::optional<std::int64_t> lastReusedSecond;
    };
    // Reused while more than the 60 s margin is left: up to the lifetime − 61 s.
    const std::vector<Case> cases{
        {"3599", 3538},
        {"43200", 43139},
        {"43201", 43139},
        {"10000000000000", 43139},
        {"9223372036854775807", 43139},
        {"18446744073709551615", 43139},
        {"0", std::nullopt},
        {"-9223372036854775808", std::nullopt},
    };
    const std::string keyFileText = GoogleClientHarness::keyFileText();
    const GoogleServiceAccount account = serviceAccountFromJson(GoogleClientHarness::keyFile(), keyFileText);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expiresIn);
        FakeHttpClient http;
        http.setHandler([&](const HttpRequest&) {
            return HttpResponse{.status = 200,
                                .body = R"({"access_token":"ya29.token","expires_in":)" + c.expiresIn
                                    + R"(,"token_type":"Bearer"})"};
        });
        FixedClock clock(DateTime::utc(2026, 3, 1, 12));
        GoogleTokenCache cache(http, clock, "https://oauth2.test/token");

        EXPECT_EQ(waitFor(cache.accessToken(account)), "ya29.token");
        if (c.lastReusedSecond) {
            clock.advanceSeconds(*c.lastReusedSecond);
            EXPECT_EQ(waitFor(cache.accessToken(account)), "ya29.token");
            EXPECT_EQ(http.requests().size(), 1U);
            clock.advanceSeconds(1);
        }
        EXPECT_EQ(waitFor(cache.accessToken(account)), "ya29.token");
        EXPECT_EQ(http.requests().size(), 2U);
    }
}

}  // namespace
}  // namespace ferrolin
