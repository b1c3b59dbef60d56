#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/google_client_harness.h"
#include "fakes/task_test_support.h"
#include "foundation/log.h"
#include "foundation/text.h"
#include "services/google/google_authorized_client.h"

namespace ferrolin {
namespace {

constexpr const char* kConnection = "conn-1";
constexpr const char* kSearchPath = "/v1beta1/apps:search";

std::string numberedPackage(int number)
{
    std::string digits = std::to_string(number);
    digits.insert(0, 3 - digits.size(), '0');
    return "com.example.app" + digits;
}

struct DiscoveryFixture {
    GoogleClientHarness h;
    mutable ScopedLogCapture log;

    DiscoveryFixture() { h.storeConnectionKeyFile(kConnection); }

    [[nodiscard]] std::vector<std::string> lines() const { return log.sink().messages("GoogleClient"); }
    [[nodiscard]] bool logged(std::string_view line) const
    {
        const std::vector<std::string> all = lines();
        return std::find(all.begin(), all.end(), line) != all.end();
    }
    [[nodiscard]] std::vector<std::string> searches() const
    {
        std::vector<std::string> urls;
        for (const FakeAscRequest& request : h.server.requests()) {
            if (request.path == kSearchPath) {
                urls.push_back(request.raw.url);
            }
        }
        return urls;
    }
};

TEST(GooglePackageDiscovery, PagesGiveASortedListWithoutRepeats)
{
    DiscoveryFixture f;
    std::vector<std::string> expected;
    for (int number = 198; number >= 0; --number) {  // 199 apps, in descending order
        f.h.server.addApp(numberedPackage(number), "App " + std::to_string(number));
        expected.push_back(numberedPackage(number));
    }
    f.h.server.addRawAppEntry(Json{{"name", "apps/com.example.nameonly"}});  // the 200th: end of page one
    f.h.server.addApp(numberedPackage(5), "App 5 again");
    f.h.server.addRawAppEntry(Json(42));
    f.h.server.addRawAppEntry(Json{{"name", "apps/ com.example.spaced "}, {"packageName", "  "}});
    f.h.server.addRawAppEntry(Json{{"displayName", "No name at all"}});
    expected.push_back("com.example.nameonly");
    expected.push_back("com.example.spaced");
    std::sort(expected.begin(), expected.end());

    EXPECT_EQ(waitFor(f.h.client.discoverPackageNames(kConnection)), expected);

    const std::vector<std::string> searches = f.searches();
    ASSERT_EQ(searches.size(), 2u);
    EXPECT_EQ(searches[0], "https://playdeveloperreporting.test/v1beta1/apps:search?pageSize=200");
    EXPECT_TRUE(
        startsWith(searches[1], "https://playdeveloperreporting.test/v1beta1/apps:search?pageSize=200&pageToken="));
    EXPECT_TRUE(f.logged("Discovered 201 package(s) via Reporting API"));
    EXPECT_TRUE(f.logged("  • com.example.nameonly"));
}

TEST(GooglePackageDiscovery, AFailingFirstPageGivesNothingAndTheHint)
{
    DiscoveryFixture f;
    f.h.server.addApp("com.example.one", "One");
    f.h.server.failNext("GET", kSearchPath, FakeGooglePlay::permissionDenied());

    EXPECT_EQ(waitFor(f.h.client.discoverPackageNames(kConnection)), std::vector<std::string>{});

    const std::vector<std::string> lines = f.lines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
              (std::vector<std::string>{"Reporting API apps.search status: 403",
                                        "Reporting API package discovery failed with HTTP 403",
                                        "⚠️  Could not auto-discover packages",
                                        "Check Play Developer Reporting API and Play Console permissions."}));
}

TEST(GooglePackageDiscovery, TheHintNamesTheProjectWhenGiven)
{
    DiscoveryFixture f;
    const auto client = waitFor(f.h.client.getPublisherClient(kConnection));
    ASSERT_TRUE(client);

    EXPECT_EQ(waitFor(GooglePlayClient::discoverPackagesViaReporting(client, "ferrolin-test")),
              std::vector<std::string>{});

    EXPECT_EQ(f.lines().back(),
              "Check Play Developer Reporting API and Play Console permissions for project ferrolin-test.");
}

TEST(GooglePackageDiscovery, ALaterFailureKeepsWhatEarlierPagesFound)
{
    struct Case {
        std::string name;
        std::function<void(FakeGooglePlay&)> failSecondPage;
        std::string line;
    };
    const std::vector<Case> cases{
        {"error status",
         [](FakeGooglePlay& server) { server.failNext("GET", kSearchPath, FakeGooglePlay::permissionDenied(), 1); },
         "Reporting API package discovery failed with HTTP 403"},
        {"transport failure",
         [](FakeGooglePlay& server) {
             server.failNextWithTransportError("GET", kSearchPath, HttpError::Kind::network, "Network error: reset", 1);
         },
         "Reporting API package discovery failed: Network error: reset"},
        {"body that is not an object",
         [](FakeGooglePlay& server) {
             server.failNext("GET", kSearchPath, FakeGooglePlay::jsonResponse(200, Json::array()), 1);
         },
         "Reporting API package discovery failed: Expected an object for the apps.search answer but found array"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiscoveryFixture f;
        for (int number = 0; number < 201; ++number) {
            f.h.server.addApp(numberedPackage(number), "App");
        }
        c.failSecondPage(f.h.server);

        const std::vector<std::string> names = waitFor(f.h.client.discoverPackageNames(kConnection));

        EXPECT_EQ(names.size(), 200u);
        EXPECT_EQ(names.back(), numberedPackage(199));
        EXPECT_TRUE(f.logged(c.line));
        EXPECT_TRUE(f.logged("Discovered 200 package(s) via Reporting API"));
    }
}

TEST(GooglePackageDiscovery, ARepeatedPageTokenEndsTheSearch)
{
    DiscoveryFixture f;
    const HttpResponse page = FakeGooglePlay::jsonResponse(
        200, Json{{"apps", Json::array({Json{{"packageName", "com.example.one"}}})}, {"nextPageToken", "again"}});
    for (int i = 0; i < 3; ++i) {
        f.h.server.failNext("GET", kSearchPath, page);
    }

    EXPECT_EQ(waitFor(f.h.client.discoverPackageNames(kConnection)), std::vector<std::string>{"com.example.one"});

    EXPECT_EQ(f.searches().size(), 2u);
    EXPECT_TRUE(f.logged("Reporting API package discovery stopped: page token repeated"));
}

TEST(GooglePackageDiscovery, NoUsableKeyFileMeansNoSearch)
{
    GoogleClientHarness h;

    EXPECT_EQ(waitFor(h.client.discoverPackageNames(kConnection)), std::vector<std::string>{});
    EXPECT_TRUE(h.server.requests().empty());
}

}  // namespace
}  // namespace ferrolin
