/*
 * Tests ExchangeRateRepository with FakeHttpClient, which answers with queued responses or errors
 * in order and records each request, and with waitFor to get each Task's result. The cases cover
 * one GET per base currency in any letter case, cached and shared results, skipping and logging of
 * unusable rates, loads in flight that share one request, nothing kept after a failure, the text
 * of error payloads, transport and JSON failures passed through, and the code kept as one URL path
 * segment.
 */
#include "services/pricing/exchange_rate_repository.h"

#include <gtest/gtest.h>

#include "../../support/core_test_support.h"
#include "fakes/fake_http_client.h"
#include "fakes/task_test_support.h"
#include "foundation/log.h"

namespace ferrolin {
namespace {

const std::string kBaseUrl = "https://rates.test";

HttpResponse ok(std::string body)
{
    return HttpResponse{.status = 200, .headers = {}, .body = std::move(body)};
}

// The whole text form of the failure of loading the rates, or "" when they load.
std::string failureOf(ExchangeRateRepository& repository, const std::string& code)
{
    return test::thrownText([&] { (void)waitFor(repository.loadRates(code)); });
}

TEST(ExchangeRateRepository, OneRequestPerBaseCurrencyInAnyCase)
{
    FakeHttpClient http;
    // The string "n/a" under XAU is dropped, and the lowercase "sek" comes back as SEK.
    http.enqueue(ok(R"({"result":"success","rates":{"EUR":0.9,"JPY":150,"XAU":"n/a","sek":10.5}})"));
    ExchangeRateRepository repository(http, kBaseUrl);

    const ExchangeRates expected{{"EUR", 0.9}, {"JPY", 150.0}, {"SEK", 10.5}};
    EXPECT_EQ(waitFor(repository.loadRates("usd")), expected);
    EXPECT_EQ(waitFor(repository.loadRates("USD")), expected);
    // A cache hit hands out a copy: the cached rates are still there for the next caller.
    EXPECT_EQ(waitFor(repository.loadRates("Usd")), expected);

    // Three loads in different cases make one request, so the cache is keyed by the uppercased
    // code, which also appears in the URL.
    ASSERT_EQ(http.requests().size(), 1u);
    const HttpRequest& request = http.requests()[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.url, "https://rates.test/v6/latest/USD");
    EXPECT_TRUE(request.headers.empty());
    EXPECT_TRUE(request.body.empty());
}

TEST(ExchangeRateRepository, SharedRatesAreTheKeptRatesThemselves)
{
    FakeHttpClient http;
    http.enqueue(ok(R"({"result":"success","rates":{"EUR":0.9,"JPY":150}})"));
    ExchangeRateRepository repository(http, kBaseUrl);

    const std::shared_ptr<const ExchangeRates> first = waitFor(repository.loadSharedRates("usd"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*first, (ExchangeRates{{"EUR", 0.9}, {"JPY", 150.0}}));
    // Pointer equality shows that every later load hands out the very object kept from the first.
    EXPECT_EQ(waitFor(repository.loadSharedRates("USD")), first);
    EXPECT_EQ(waitFor(repository.loadRates("Usd")), *first);
    EXPECT_EQ(waitFor(repository.loadSharedRates("usd")), first);
    EXPECT_EQ(http.requests().size(), 1u);
}

TEST(ExchangeRateRepository, UnusableRatesAreSkippedAndNamed)
{
    FakeHttpClient http;
    // The cases are zero, negative, very large (1e300 and 1e10) and non-numeric. 42000.5 is kept.
    http.enqueue(ok(R"({"result":"success","rates":{"EUR":0.9,"JPY":0,"GBP":-0.8,"sek":1e300,"IRR":42000.5,)"
                    R"("XAU":"n/a","CHF":0.88,"ZWL":1e10}})"));
    ExchangeRateRepository repository(http, kBaseUrl);
    ScopedLogCapture log;

    EXPECT_EQ(waitFor(repository.loadRates("USD")), (ExchangeRates{{"CHF", 0.88}, {"EUR", 0.9}, {"IRR", 42000.5}}));
    // The skipped codes are uppercased and listed in payload order in one message.
    EXPECT_EQ(log.sink().messages("ExchangeRates"),
              std::vector<std::string>{"Skipped unusable exchange rates from USD: JPY, GBP, SEK, XAU, ZWL"});
}

TEST(ExchangeRateRepository, LoadsInFlightShareOneRequest)
{
    FakeHttpClient http;
    http.enqueue(ok(R"({"result":"success","rates":{"EUR":0.9}})"));
    ExchangeRateRepository repository(http, kBaseUrl);

    // Both tasks are created before either is awaited, and with only one queued response the
    // second has to reuse the first's request.
    QCoro::Task<ExchangeRates> first = repository.loadRates("USD");
    QCoro::Task<ExchangeRates> second = repository.loadRates("usd");
    EXPECT_EQ(waitFor(std::move(first)), (ExchangeRates{{"EUR", 0.9}}));
    EXPECT_EQ(waitFor(std::move(second)), (ExchangeRates{{"EUR", 0.9}}));
    EXPECT_EQ(http.requests().size(), 1u);
}

TEST(ExchangeRateRepository, FailuresKeepNothing)
{
    FakeHttpClient http;
    // Because the failed load is not kept, the next load sends a new request and gets the second
    // response.
    http.enqueue({.status = 503, .headers = {}, .body = "busy"});
    http.enqueue(ok(R"({"result":"success","rates":{"EUR":0.9}})"));
    ExchangeRateRepository repository(http, kBaseUrl);

    EXPECT_EQ(failureOf(repository, "USD"), "Bad state: Exchange rate lookup failed for USD (status 503).");
    EXPECT_EQ(waitFor(repository.loadRates("USD")), (ExchangeRates{{"EUR", 0.9}}));
    EXPECT_EQ(http.requests().size(), 2u);
}

TEST(ExchangeRateRepository, PayloadErrorTable)
{
    struct Case {
        const char* body;
        std::string text;
    };
    // A result other than "success", or none at all, gives an API error with the error-type or
    // "unknown error". Missing, null or empty rates give "missing rates", and rates with no
    // numeric values give "empty". The code appears uppercased as GBP.
    const std::vector<Case> cases{
        {R"({"result":"error","error-type":"unsupported-code"})",
         "Bad state: Exchange rate API error for GBP: unsupported-code"},
        {R"({"result":"error"})", "Bad state: Exchange rate API error for GBP: unknown error"},
        {R"({"result":"error","error-type":null})", "Bad state: Exchange rate API error for GBP: unknown error"},
        {R"({"rates":{"EUR":0.9}})", "Bad state: Exchange rate API error for GBP: unknown error"},
        {R"({"result":"success"})", "Bad state: Exchange rate payload missing rates for GBP"},
        {R"({"result":"success","rates":null})", "Bad state: Exchange rate payload missing rates for GBP"},
        {R"({"result":"success","rates":{}})", "Bad state: Exchange rate payload missing rates for GBP"},
        {R"({"result":"success","rates":{"EUR":"0.9","USD":true}})", "Bad state: Exchange rate payload empty for GBP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        FakeHttpClient http;
        http.enqueue(ok(c.body));
        ExchangeRateRepository repository(http, kBaseUrl);
        EXPECT_EQ(failureOf(repository, "gbp"), c.text);
    }
}

TEST(ExchangeRateRepository, TransportAndJsonFailuresPropagate)
{
    FakeHttpClient http;
    http.enqueueError(HttpError(HttpError::Kind::connection, "connection refused by rates.test"));
    http.enqueue(ok("not json"));
    ExchangeRateRepository repository(http, kBaseUrl);
    // The transport error's text arrives unchanged. The second load fails while parsing the JSON,
    // and since neither failure is kept each makes its own request.
    EXPECT_EQ(failureOf(repository, "USD"), "connection refused by rates.test");
    EXPECT_TRUE(failureOf(repository, "USD").starts_with("FormatException: "));
    EXPECT_EQ(http.requests().size(), 2u);
}

TEST(ExchangeRateRepository, OddCodesStayOnePathSegment)
{
    FakeHttpClient http;
    http.enqueue(ok(R"({"result":"success","rates":{"EUR":0.9}})"));
    ExchangeRateRepository repository(http, kBaseUrl);
    (void)waitFor(repository.loadRates("usd/../x?y"));
    ASSERT_EQ(http.requests().size(), 1u);
    // The code is uppercased and then path-encoded, so '/' and '?' cannot add path segments or a
    // query, while the dots inside the longer text stay.
    EXPECT_EQ(http.requests()[0].url, "https://rates.test/v6/latest/USD%2F..%2FX%3FY");
}

}  // namespace
}  // namespace ferrolin
