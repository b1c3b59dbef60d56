/*
 * Tests that GoogleSuggestionResolver converts a suggestion amount through an
 * ExchangeRateRepository backed by a fake HTTP client. It answers nullopt until the rate has
 * arrived and fetches each amount and currency pair only once. The fixture counts requests and
 * answers 500 for URLs ending in /XXX and a 0.9 EUR rate otherwise. settle() pumps both the Qt
 * event loop and the test turn runner so that pending fetches finish.
 */
#include "state/pricing_editor/google_suggestion_resolver.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "../state_test_support.h"
#include "fakes/fake_http_client.h"
#include "services/pricing/exchange_rate_repository.h"

namespace ferrolin {
namespace {

class PricingEditorControllerGoogleSuggestions : public ::testing::Test {
protected:
    void SetUp() override
    {
        http.setHandler([this](const HttpRequest& request) {
            // Every request is counted, so a test can prove that repeated resolves reached the
            // network once.
            ++requests;
            if (request.url.ends_with("/XXX")) {
                return HttpResponse{.status = 500, .headers = {}, .body = "{}"};
            }
            return HttpResponse{.status = 200, .headers = {}, .body = R"({"result":"success","rates":{"EUR":0.9}})"};
        });
    }

    // Ten rounds of Qt event processing and test turns give the queued rate fetch time to complete
    // before results are read.
    static void settle()
    {
        for (int turn = 0; turn < 10; ++turn) {
            QCoreApplication::processEvents();
            test::runOneTurn();
        }
    }

    FakeHttpClient http;
    ExchangeRateRepository rates{http, "https://rates.test"};
    GoogleSuggestionResolver resolver{rates};
    int requests = 0;
};

TEST_F(PricingEditorControllerGoogleSuggestions, EachAmountAndCurrencyPairIsConvertedOnce)
{
    const GoogleSuggestionRequest cad{
        .amount = 10.0, .rowCurrency = "CAD", .storeCurrency = "EUR", .conversionNeeded = true};
    int changes = 0;
    QObject::connect(&resolver, &Observable::changed, [&changes] { ++changes; });

    EXPECT_EQ(resolver.resolve(cad), std::nullopt);
    // The second call while the fetch is pending must not start another conversion.
    EXPECT_EQ(resolver.resolve(cad), std::nullopt);
    settle();
    ASSERT_TRUE(resolver.resolve(cad).has_value());
    // The amount 10.0 times the served 0.9 rate gives 9.0.
    EXPECT_NEAR(*resolver.resolve(cad), 9.0, 1e-9);
    EXPECT_EQ(resolver.conversionsStarted(), 1);
    // changed fires once, when the result lands, and not on each resolve.
    EXPECT_EQ(changes, 1);

    // An amount already in the store currency needs no rate at all.
    EXPECT_EQ(resolver.resolve({.amount = 10.0, .rowCurrency = "EUR", .storeCurrency = "EUR"}), std::nullopt);
    // Neither counter moves, so the same-currency row started no fetch.
    EXPECT_EQ(resolver.conversionsStarted(), 1);
    EXPECT_EQ(requests, 1);
}

TEST_F(PricingEditorControllerGoogleSuggestions, FailedConversionLeavesNoSuggestionAndIsNotRepeated)
{
    const GoogleSuggestionRequest unknown{
        .amount = 10.0, .rowCurrency = "XXX", .storeCurrency = "EUR", .conversionNeeded = true};
    EXPECT_EQ(resolver.resolve(unknown), std::nullopt);
    settle();
    // The failure is remembered as no suggestion, so asking again after a settle sends no second
    // request.
    EXPECT_EQ(resolver.resolve(unknown), std::nullopt);
    settle();
    EXPECT_EQ(resolver.conversionsStarted(), 1);
    EXPECT_EQ(requests, 1);
}

}  // namespace
}  // namespace ferrolin
