/*
 * Checks that pathSegment percent-encodes, in uppercase hex, every byte but letters, digits, '-',
 * '.', '_' and '~', and encodes UTF-8 byte by byte. A segment that is wholly "." or ".." has its
 * dots encoded, while dots inside longer text stay as they are.
 */
#include "services/http/url_path.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

TEST(PathSegment, EncodesEverythingButUnreservedCharacters)
{
    struct Case {
        std::string data;
        std::string segment;
    };
    const std::vector<Case> cases{
        {"6450401234", "6450401234"},
        {"com.example.pro-1_a~b", "com.example.pro-1_a~b"},
        {"a/b", "a%2Fb"},
        {"../apps", "..%2Fapps"},
        {"..", "%2E%2E"},
        {".", "%2E"},
        {"...x", "...x"},
        {"id?include=all#frag", "id%3Finclude%3Dall%23frag"},
        {"50%", "50%25"},
        {"two words", "two%20words"},
        {"\xC3\xA9t\xC3\xA9", "%C3%A9t%C3%A9"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(pathSegment(c.data), c.segment);
    }
}

}  // namespace
}  // namespace ferrolin
