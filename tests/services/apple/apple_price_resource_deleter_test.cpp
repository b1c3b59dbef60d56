/*
 * Tests ApplePriceResourceDeleter::deletePriceResources against the fake App Store Connect server
 * of AppleClientHarness. The checks cover several behaviours: ids are trimmed, deduplicated and
 * stripped of blanks; each id is sent as a DELETE, percent-encoded into one path segment; and
 * requests go out in batches of six. Failed attempts are retried with growing timeouts and waits,
 * and a 404 on a retry counts as deleted. The "only future price changes can be deleted" 409 is
 * skipped only in skip mode. Any remaining failure ends in an AppleDeleteResourcesException whose
 * message gives deleted of total. The fixture's route notes how many requests had arrived each
 * time it answered, which shows where batches begin and end.
 */
#include "services/apple/apple_price_resource_deleter.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/apple_client_harness.h"
#include "fakes/task_test_support.h"
#include "foundation/errors.h"
#include "foundation/log.h"
#include "services/apple/apple_api_exception.h"
#include "services/apple/apple_delete_resources_exception.h"
#include "services/apple/apple_failure_cause.h"

namespace ferrolin {
namespace {

using namespace std::chrono_literals;

// The collection path is handed to the deleter and also used to build the DELETE paths the tests
// count.
constexpr const char* kCollection = "/v1/subscriptionPrices";

HttpResponse noContent()
{
    // 204 with an empty body is the route's default answer, and the deleter counts it as a
    // deletion.
    return HttpResponse{.status = 204, .headers = {}, .body = {}};
}

HttpResponse undeletable()
{
    // A 409 ENTITY_ERROR whose detail carries the phrase that marks a price change the store will
    // not delete.
    return FakeAppStoreConnect::errorResponse(409, "ENTITY_ERROR", "The request cannot be fulfilled",
                                              "only future price changes can be deleted");
}

// Builds "p1" to "p<count>": count 3 gives p1, p2, p3, and zero or less gives an empty list.
std::vector<std::string> numberedIds(int count)
{
    std::vector<std::string> ids;
    for (int i = 1; i <= count; ++i) {
        ids.push_back("p" + std::to_string(i));
    }
    return ids;
}

// Returns the what() text of an AppleDeleteResourcesException, or an empty string when call throws
// nothing; other exception types propagate to the test.
std::string deletionFailure(const std::function<void()>& call)
{
    try {
        call();
    } catch (const AppleDeleteResourcesException& error) {
        return error.what();
    }
    return "";
}

class ApplePriceResourceDeleterTest : public ::testing::Test {
protected:
    ApplePriceResourceDeleterTest()
    {
        // Every DELETE not answered by an enqueued reply gets 204. Before answering, the route
        // records the total number of requests seen so far, so every answer in a first batch of
        // six records 6.
        harness_.server.route("DELETE", "/v1/subscriptionPrices/{id}", [this](const FakeAscRequest&) {
            // All requests of a batch have arrived before the first of them is answered.
            arrivedWhenAnswered_.push_back(static_cast<int>(harness_.server.requests().size()));
            return noContent();
        });
    }

    // Blocks on the deletion coroutine. "Subscription" is the label that starts the log lines and
    // failure messages, and skip turns on skipping of undeletable future changes.
    DeletePriceResourcesResult run(std::vector<std::string> ids, bool skip = false)
    {
        return waitFor(
            deleter_.deletePriceResources(std::move(ids), harness_.token(), "Subscription", kCollection, skip));
    }

    // Counts DELETEs sent to one id's path, so retries of that id show as a count above one.
    [[nodiscard]] int deletes(const std::string& id) const
    {
        return harness_.server.requestCount("DELETE", std::string(kCollection) + "/" + id);
    }

    AppleClientHarness harness_;
    ApplePriceResourceDeleter deleter_{harness_.transport()};
    // One entry per routed answer, in answer order; compared whole against the expected batch
    // pattern.
    std::vector<int> arrivedWhenAnswered_;
};

TEST_F(ApplePriceResourceDeleterTest, IdsArePercentEncodedIntoOneSegment)
{
    // Each id holds a slash, "..", a query, a fragment or a percent sign, and each must still stay
    // inside a single path segment.
    const std::vector<std::string> ids{"p1/../../../v1/apps/1", "p2?include=all", "p3#x", "50%", ".."};
    (void)deletionFailure([&] { (void)run(ids); });

    // Collected into a set so the comparison does not depend on the order in which the requests
    // were sent.
    std::set<std::string> urls;
    for (const FakeAscRequest& request : harness_.server.requests()) {
        urls.insert(request.raw.url);
    }
    const std::string collection = harness_.server.baseUrl() + kCollection + "/";
    // '/' becomes %2F, '?' %3F, '=' %3D, '#' %23 and '%' %25; dots stay as they are inside a
    // longer id, but an id made only of dots becomes %2E%2E so it cannot act as a parent-directory
    // step.
    const std::set<std::string> expected{collection + "p1%2F..%2F..%2F..%2Fv1%2Fapps%2F1",
                                         collection + "p2%3Finclude%3Dall", collection + "p3%23x", collection + "50%25",
                                         collection + "%2E%2E"};
    EXPECT_EQ(urls, expected);
}

TEST_F(ApplePriceResourceDeleterTest, DeletesDistinctIdsInConsecutiveBatchesOfSix)
{
    // The 17 inputs include " p1 " (p1 again once trimmed), "" and "  " (blank), so only 14
    // distinct ids remain to delete, and p1 is deleted once.
    std::vector<std::string> ids = numberedIds(14);
    ids.insert(ids.begin() + 2, " p1 ");
    ids.insert(ids.begin() + 5, "");
    ids.push_back("  ");

    const DeletePriceResourcesResult result = run(ids);

    EXPECT_EQ(result, (DeletePriceResourcesResult{.deletedCount = 14, .totalCount = 14, .skippedIds = {}}));
    EXPECT_EQ(harness_.server.requests().size(), 14U);
    EXPECT_EQ(deletes("p1"), 1);
    // Fourteen ids give batches of 6, 6 and 2. Each answer in batch two sees 12 arrivals and each
    // in batch three sees 14, so a batch is sent only after every request of the previous one has
    // been answered.
    const std::vector<int> batches{6, 6, 6, 6, 6, 6, 12, 12, 12, 12, 12, 12, 14, 14};
    EXPECT_EQ(arrivedWhenAnswered_, batches);
}

TEST_F(ApplePriceResourceDeleterTest, EveryBatchRunsWhenOneDeletionFails)
{
    // Captures log output so the AppleClient lines can be checked at the end.
    ScopedLogCapture log;
    // Three hangs for p2 make all three of its attempts time out, while every other id gets the
    // route's 204.
    for (int attempt = 0; attempt < 3; ++attempt) {
        harness_.server.enqueueHang("DELETE", "/v1/subscriptionPrices/p2");
    }

    // Keeps the thrown exception itself, because deletionFailure returns only its text and the
    // cause is checked afterwards.
    std::exception_ptr failure;
    // 13 of 14: only p2 fails, and the batch after the one holding p2 is still sent.
    EXPECT_EQ(deletionFailure([&] {
                  try {
                      (void)run(numberedIds(14));
                  } catch (...) {
                      failure = std::current_exception();
                      throw;
                  }
              }),
              "Subscription: deleted 13 of 14 scheduled App Store price change(s).");
    // The summary keeps the deletion's own cause, so the user is told the store timed out.
    EXPECT_EQ(appleFailureCause(failure).kind, FailureKind::timeout);

    for (const std::string& id : numberedIds(14)) {
        // p2 is tried three times and every other id exactly once.
        EXPECT_EQ(deletes(id), id == "p2" ? 3 : 1) << id;
    }
    std::vector<std::chrono::milliseconds> timeouts;
    for (const FakeAscRequest& request : harness_.server.requests()) {
        if (request.path == "/v1/subscriptionPrices/p2") {
            timeouts.push_back(request.raw.timeout);
        }
    }
    // The per-attempt timeout starts at 45 s and grows by 10 s on each retry.
    EXPECT_EQ(timeouts, (std::vector<std::chrono::milliseconds>{45s, 55s, 65s}));
    // Both the failure of the last attempt and the final per-id failure must be among the logged
    // lines.
    const std::vector<std::string> lines = log.sink().messages("AppleClient");
    for (const std::string& expected :
         {std::string("Subscription: delete attempt 3 failed for /v1/subscriptionPrices/p2: Exception: Timeout while "
                      "deleting /v1/subscriptionPrices/p2"),
          std::string("Subscription: failed to delete future price resource p2: Exception: Timeout while deleting "
                      "/v1/subscriptionPrices/p2")}) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
    }
}

TEST_F(ApplePriceResourceDeleterTest, UndeletableFutureChangesAreSkippedOnlyWhenAsked)
{
    struct Case {
        std::string name;
        bool skip;
        std::vector<HttpResponse> answers;  // before the route's 204
        int attempts;
        std::optional<DeletePriceResourcesResult> result;  // none: the call fails
    };
    // A 409 without the undeletable phrase, used to show that other conflicts are retried even in
    // skip mode.
    const HttpResponse conflict = FakeAppStoreConnect::errorResponse(409, "STATE_ERROR", "Conflict", "Busy.");
    // Skip mode stops after one undeletable answer and lists p1 in skippedIds without counting it
    // as deleted. Without skip mode, three undeletable answers exhaust the retries and the call
    // fails. A plain conflict is retried, and the route's 204 then deletes p1.
    const std::vector<Case> cases{
        {"skipped after one attempt",
         true,
         {undeletable()},
         1,
         DeletePriceResourcesResult{.deletedCount = 0, .totalCount = 1, .skippedIds = {"p1"}}},
        {"retried and failed without the skip mode",
         false,
         {undeletable(), undeletable(), undeletable()},
         3,
         std::nullopt},
        {"another 409 is retried in the skip mode",
         true,
         {conflict},
         2,
         DeletePriceResourcesResult{.deletedCount = 1, .totalCount = 1, .skippedIds = {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new harness per case, so enqueued answers and request counts never carry over from one
        // case to the next.
        AppleClientHarness harness;
        harness.server.route("DELETE", "/v1/subscriptionPrices/{id}",
                             [](const FakeAscRequest&) { return noContent(); });
        for (const HttpResponse& answer : c.answers) {
            harness.server.enqueue("DELETE", "/v1/subscriptionPrices/p1", answer);
        }
        ApplePriceResourceDeleter deleter(harness.transport());
        std::optional<DeletePriceResourcesResult> result;
        const std::string failure = deletionFailure([&] {
            result
                = waitFor(deleter.deletePriceResources({"p1"}, harness.token(), "Subscription", kCollection, c.skip));
        });
        EXPECT_EQ(result, c.result);
        // A failure message is expected exactly when the case expects no result.
        EXPECT_EQ(failure, c.result ? "" : "Subscription: deleted 0 of 1 scheduled App Store price change(s).");
        EXPECT_EQ(harness.server.requestCount("DELETE", "/v1/subscriptionPrices/p1"), c.attempts);
    }
}

TEST_F(ApplePriceResourceDeleterTest, RetriedDeletesWaitAndTakeANotFoundAsDone)
{
    struct Case {
        std::string name;
        bool firstTimesOut;               // else the first answer is a 500
        std::vector<HttpResponse> later;  // answers after the first attempt, before the route's 204
        int attempts;
        bool deleted;
        std::vector<std::chrono::milliseconds> waits;
    };
    // A 404 for the price resource: on a retry it is taken as proof that an earlier attempt
    // already deleted it.
    const HttpResponse notFound = FakeAppStoreConnect::resourceNotFoundResponse("subscriptionPrices");
    // A timed-out first attempt followed by 404 counts as deleted, and so does a 500 followed by
    // 404; a 500, another 500 and then the route's 204 takes three attempts, waiting 2 s and then
    // 5 s.
    const std::vector<Case> cases{
        {"a time-out whose delete went through", true, {notFound}, 2, true, {2s}},
        {"a server error, then gone", false, {notFound}, 2, true, {2s}},
        {"a server error, then deleted on the third attempt",
         false,
         {FakeAppStoreConnect::errorResponse(500, "UNEXPECTED_ERROR", "Error", "Busy.")},
         3,
         true,
         {2s, 5s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppleClientHarness harness;
        harness.server.route("DELETE", "/v1/subscriptionPrices/{id}",
                             [](const FakeAscRequest&) { return noContent(); });
        // The first attempt either hangs until its timeout or is answered with a 500; the later
        // answers queue behind it.
        if (c.firstTimesOut) {
            harness.server.enqueueHang("DELETE", "/v1/subscriptionPrices/p1");
        } else {
            harness.server.enqueue("DELETE", "/v1/subscriptionPrices/p1",
                                   FakeAppStoreConnect::errorResponse(500, "UNEXPECTED_ERROR", "Error", "Busy."));
        }
        for (const HttpResponse& answer : c.later) {
            harness.server.enqueue("DELETE", "/v1/subscriptionPrices/p1", answer);
        }
        ApplePriceResourceDeleter deleter(harness.transport());
        const DeletePriceResourcesResult result
            = waitFor(deleter.deletePriceResources({"p1"}, harness.token(), "Subscription", kCollection));
        EXPECT_EQ(result.deletedCount, c.deleted ? 1 : 0);
        EXPECT_EQ(harness.server.requestCount("DELETE", "/v1/subscriptionPrices/p1"), c.attempts);
        // The client's sleeper records the waits taken between attempts: 2 s before the second and
        // 5 s before the third.
        EXPECT_EQ(harness.clientSleeper.waits(), c.waits);
    }
}

TEST_F(ApplePriceResourceDeleterTest, ANotFoundOnTheFirstAttemptFailsWithoutRetries)
{
    // A 404 on the very first attempt is not taken as done: the call fails, with no retry.
    harness_.server.enqueue("DELETE", "/v1/subscriptionPrices/p1",
                            FakeAppStoreConnect::resourceNotFoundResponse("subscriptionPrices"));

    EXPECT_EQ(deletionFailure([&] { (void)run({"p1"}); }),
              "Subscription: deleted 0 of 1 scheduled App Store price change(s).");
    EXPECT_EQ(deletes("p1"), 1);
}

TEST(ApplePriceResourceDeleter, RecognisesUndeletableChangesByStatusAndText)
{
    // Five cases decide recognition. A 409 API error whose body has the phrase is recognised, but
    // the same body with status 400 is not. A 409 whose phrase is only in the message is not
    // recognised either. A non-API exception counts only if its text names HTTP 409 as well as the
    // phrase.
    const std::string phrase = "Only future price changes can be deleted";
    struct Case {
        std::string name;
        std::exception_ptr error;
        bool undeletable;
    };
    const std::vector<Case> cases{
        {"API error 409 with the phrase",
         std::make_exception_ptr(AppleApiException("Failed to DELETE x (HTTP 409). ", "", "x", 409, phrase, {})), true},
        {"API error 400 with the phrase",
         std::make_exception_ptr(AppleApiException("Failed to DELETE x (HTTP 400). ", "", "x", 400, phrase, {})),
         false},
        {"API error 409 whose message alone has the phrase",
         std::make_exception_ptr(AppleApiException("HTTP 409 " + phrase, "", "x", 409, "{}", {})), false},
        {"other error naming HTTP 409 and the phrase",
         std::make_exception_ptr(Exception("Failed to DELETE x (HTTP 409). " + phrase)), true},
        {"other error with the phrase only", std::make_exception_ptr(Exception(phrase)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ApplePriceResourceDeleter::isUndeletableFuturePriceChangeError(c.error), c.undeletable);
    }
}

TEST_F(ApplePriceResourceDeleterTest, NoIdentifiersSendNothing)
{
    // Ids that are all blank or empty give a default result and send no request.
    EXPECT_EQ(run({" ", ""}), DeletePriceResourcesResult{});
    EXPECT_TRUE(harness_.server.requests().empty());
}

}  // namespace
}  // namespace ferrolin
