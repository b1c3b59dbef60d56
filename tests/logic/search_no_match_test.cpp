#include "logic/search_no_match.h"

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

constexpr const char* kTitle = "help.no_results";
constexpr const char* kHint = "help.no_results_hint";

// A list says "nothing matches" only for a search that was typed, found nothing, and had rows to
// look through; it names the search as the user typed it, without the blanks around it.
TEST(SearchNoMatch, OnlyATypedSearchThatFindsNoneOfTheListedRowsIsWorded)
{
    struct Case {
        const char* query;
        std::size_t matches;
        std::size_t listed;
        std::optional<std::string> searched;
    };
    for (const Case& c : {
             Case{"", 0, 10, std::nullopt},
             Case{"   ", 0, 10, std::nullopt},
             Case{"price", 1, 10, std::nullopt},
             Case{"price", 10, 10, std::nullopt},
             Case{"price", 0, 0, std::nullopt},
             Case{"xyz", 0, 10, "xyz"},
             Case{"  Côte d’Ivoire \t", 0, 175, "Côte d’Ivoire"},
         }) {
        SCOPED_TRACE(std::string("\"") + c.query + "\" " + std::to_string(c.matches) + "/" + std::to_string(c.listed));
        const std::optional<SearchNoMatch> shown = searchNoMatch(c.query, c.matches, c.listed, kTitle, kHint);
        if (!c.searched) {
            EXPECT_FALSE(shown.has_value());
            continue;
        }
        ASSERT_TRUE(shown.has_value());
        EXPECT_EQ(shown->title, (UserText{.key = kTitle, .args = {{"query", *c.searched}}}));
        EXPECT_EQ(shown->hint, (UserText{.key = kHint, .args = {}}));
    }
}

}  // namespace
}  // namespace ferrolin
