/*
 * Checks the package-name helpers. parsePackages splits text at blanks, commas, semicolons and
 * line breaks and drops any later name that differs from an earlier one only in case, keeping the
 * first spelling. isValidPackageName needs at least two dotted segments, and containsPackage
 * ignores case.
 */
#include "logic/google_package_names.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

TEST(GooglePackageNames, ParsesPackagesAtBlanksCommasAndSemicolonsOnceEach)
{
    struct Case {
        const char* text;
        std::vector<std::string> names;
    };
    for (const Case& c :
         {Case{"a.b; c.d,e.f  g.h", {"a.b", "c.d", "e.f", "g.h"}}, Case{"com.x.app COM.X.APP", {"com.x.app"}},
          Case{" ,; \n\t", {}}, Case{"Com.Stored;lower.one", {"Com.Stored", "lower.one"}}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parsePackages(c.text), c.names);
    }
}

TEST(GooglePackageNames, PackageNamesFollowGooglesRule)
{
    struct Case {
        const char* name;
        bool valid;
    };
    // The cases fix the rule: "1a.b" and "a._b" fail on a segment's first character, "a..b",
    // ".a.b" and "a.b." on an empty segment, "app" on having one segment.
    for (const Case& c :
         {Case{"com.example.app", true}, Case{"COM.Example.App", true}, Case{"a.b_2", true}, Case{"app", false},
          Case{"a.b c.d", false}, Case{"a.b,c.d", false}, Case{"1a.b", false}, Case{"a..b", false}, Case{"a.b.", false},
          Case{".a.b", false}, Case{"a._b", false}, Case{"", false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isValidPackageName(c.name), c.valid);
    }
    EXPECT_TRUE(containsPackage({"com.x.app"}, "COM.X.APP"));
    EXPECT_FALSE(containsPackage({"com.x.app"}, "com.x.app2"));
}

}  // namespace
}  // namespace ferrolin
