#include "services/google/google_store_page.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

TEST(GoogleStorePage, DisplayNames)
{
    struct Case {
        std::string rawTitle;
        std::string name;
    };
    for (const Case& c : std::vector<Case>{
             {"Foo &amp;lt; – Apps on Google Play", "Foo <"},
             {"Foo - Apps on Google Play", "Foo"},
             {"Foo|apps on google play  ", "Foo"},
             {"Foo — Apps on Google Play", "Foo"},
             {"Apps on Google Play Helper", "Apps on Google Play Helper"},
             {" - Apps on Google Play", "com.example.one"},
             {"  ", "com.example.one"},
         }) {
        SCOPED_TRACE(c.rawTitle);
        EXPECT_EQ(storePageDisplayName(c.rawTitle, "com.example.one"), c.name);
    }
}

TEST(GoogleStorePage, MetaTags)
{
    const std::string html = R"(<META  Property="og:image"
        content="https://play-lh.example/icon=s512?a&amp;b"><meta content="x" property="og:title">)"
                             R"(<meta property="og:title" content="Second">)";

    EXPECT_EQ(storePageMetaContent(html, "og:image"), "https://play-lh.example/icon=s512?a&amp;b");
    EXPECT_EQ(storePageMetaContent(html, "og:title"), "Second");  // content before property is not read
    EXPECT_EQ(storePageMetaContent(html, "og:url"), std::nullopt);
}

// A store page is outside text: a long attribute once overflowed the stack of the pattern matcher.
TEST(GoogleStorePageFault, MegabyteAttributesAreRead)
{
    const std::string megabyte(1'000'000, 'a');
    const std::string html = R"(<meta property="og:description" content=")" + megabyte + R"(">)"
        + R"(<meta property="og:image" content="https://play-lh.example/)" + megabyte + R"(">)"
        + R"(<meta property="og:title" content=")" + megabyte;
    EXPECT_EQ(storePageMetaContent(html, "og:image"), "https://play-lh.example/" + megabyte);
    EXPECT_EQ(storePageMetaContent(html, "og:title"), std::nullopt);  // never closed
    EXPECT_EQ(storePageMetaContent(html, "og:image"), storePageMetaContent(html, "OG:IMAGE"));
    EXPECT_EQ(storePageMetaContent(html, "og.image"), std::nullopt);  // a name, not a pattern
}

}  // namespace
}  // namespace ferrolin
