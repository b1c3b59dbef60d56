/*
 * Tests how the Google client reads an app's display name and icon from the public store page of a
 * package. Each fixture owns a harness whose fake server serves store pages by package, and fetch
 * blocks on fetchMetadataForPackage. A readable page yields metadata, with the package name as
 * fallback when the page has no title. Any unreadable outcome yields nullopt rather than an error.
 */
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/google_client_harness.h"
#include "fakes/task_test_support.h"
#include "services/http/http_error.h"

namespace ferrolin {
namespace {

struct MetadataFixture {
    GoogleClientHarness h;
    [[nodiscard]] std::optional<AppMetadata> fetch(const std::string& packageName = "com.example.one")
    {
        return waitFor(h.client.fetchMetadataForPackage(packageName));
    }
};

TEST(GoogleAppMetadata, ReadsNameAndIconFromTheStorePage)
{
    MetadataFixture f;
    // The title carries an entity escaped twice plus the store's suffix; the expected "Foo <"
    // shows both are undone.
    f.h.server.setStorePage(
        "com.example.one",
        FakeGooglePlay::storePageHtml("Foo &amp;lt; – Apps on Google Play", "https://img.test/i.png"));

    EXPECT_EQ(f.fetch(),
              (AppMetadata{.appId = "com.example.one",
                           .displayName = "Foo <",
                           .bundleId = "com.example.one",
                           .platform = StorePlatform::google,
                           .iconAsset = "https://img.test/i.png"}));
    // Exactly one request, so a successful read does not retry or follow up.
    ASSERT_EQ(f.h.server.requests().size(), 1u);
    const HttpRequest& request = f.h.server.requests().front().raw;
    EXPECT_EQ(request.url, "https://play.test/store/apps/details?id=com.example.one&hl=en&gl=US");
    EXPECT_EQ(request.header("User-Agent"), "Mozilla/5.0 (compatible; Ferrolin/1.0)");
    // The page is fetched without credentials; the header is absent and reads back as empty.
    EXPECT_EQ(request.header("Authorization"), "");
    EXPECT_EQ(request.timeout, std::chrono::seconds(15));
}

TEST(GoogleAppMetadata, APageWithoutTagsGivesThePackageName)
{
    MetadataFixture f;
    f.h.server.setStorePage("com.example.one", FakeGooglePlay::storePageHtml("", ""));

    const std::optional<AppMetadata> metadata = f.fetch();

    ASSERT_TRUE(metadata);
    EXPECT_EQ(metadata->displayName, "com.example.one");
    // A page without an icon tag gives no icon at all, not an empty string.
    EXPECT_EQ(metadata->iconAsset, std::nullopt);
}

TEST(GoogleAppMetadata, AnUnreadablePageGivesNothing)
{
    struct Case {
        std::string name;
        std::function<void(FakeGooglePlay&)> script;
    };
    // The unknown-package case needs no script: only com.example.other has a page, so the lookup
    // for com.example.one misses.
    const std::vector<Case> cases{
        {"unknown package", [](FakeGooglePlay&) {}},
        {"empty page",
         [](FakeGooglePlay& server) {
             // A 200 with an empty body counts as unreadable, just like an error status.
             server.failNext("GET", "/store/apps/details", HttpResponse{.status = 200, .body = ""});
         }},
        {"server error",
         [](FakeGooglePlay& server) {
             server.failNext("GET", "/store/apps/details", HttpResponse{.status = 503, .body = "busy"});
         }},
        {"time-out",
         [](FakeGooglePlay& server) {
             // A transport time-out also ends in nullopt instead of propagating an exception.
             server.failNextWithTransportError("GET", "/store/apps/details", HttpError::Kind::timeout,
                                               "Request timed out");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture per case, so a failNext queued by one case cannot answer another case's
        // request.
        MetadataFixture f;
        f.h.server.setStorePage("com.example.other", FakeGooglePlay::storePageHtml("Other", ""));
        c.script(f.h.server);

        EXPECT_EQ(f.fetch(), std::nullopt);
    }
}

}  // namespace
}  // namespace ferrolin
