#include "logic/pricing_editor/editor_write_display.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "logic/territory_names.h"

namespace ferrolin {
namespace {

std::vector<TerritoryPricing> rowsOf(const std::vector<std::string>& codes)
{
    std::vector<TerritoryPricing> rows;
    for (const std::string& code : codes) {
        rows.push_back(TerritoryPricing{.iso3Code = code});
    }
    return rows;
}

TEST(EditorWriteDisplay, TheStepNamesTheRowAfterThoseDone)
{
    const std::vector<TerritoryPricing> rows = rowsOf({"DEU", "fra", "GBR", "XKS"});
    const std::map<std::string, std::string> names{{"DEU", "Germany"}, {"FRA", "France"}, {"GBR", "United Kingdom"}};
    struct Case {
        int completed;
        std::string locale;
        std::optional<std::string> name;
    };
    const std::vector<Case> cases{
        {-1, "en-US", std::nullopt},
        {0, "en-US", "Germany"},
        // Two done: the third is being written, not the second that the store reported last.
        {2, "en-US", "United Kingdom"},
        {1, "en-US", "France"},
        {1, "fr-FR", "France"},
        {2, "de-DE", "Vereinigtes K\u00F6nigreich"},
        // A territory nobody names shows its code.
        {3, "en-US", "XKS"},
        {4, "en-US", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.completed) + " " + c.locale);
        EXPECT_EQ(writingTerritoryName(rows, c.completed, names, c.locale), c.name);
    }
}

TEST(EditorWriteDisplay, TheRevertDialogListsEachTerritoryOnceWithItsFirstChange)
{
    const std::vector<std::pair<std::string, DateTime>> scheduled{
        {"GBR", DateTime::utc(2026, 6, 1, 7)}, {"FRA", DateTime::utc(2026, 8, 1, 7)},
        {"fra", DateTime::utc(2026, 5, 1, 7)}, {"DEU", DateTime::utc(2026, 5, 1, 7)},
        {"DEU", DateTime::utc(2026, 5, 1, 7)},
    };
    EXPECT_EQ(revertDialogChanges(scheduled), (std::vector<std::size_t>{3, 2, 0}));
    EXPECT_TRUE(revertDialogChanges({}).empty());
}

TEST(TerritoryNames, NamesInTheUsersLanguageAndItsAlphabeticalOrder)
{
    const std::map<std::string, std::string> names{{"AUT", "Austria"}, {"XKS", "Kosovo"}};
    EXPECT_EQ(territoryDisplayName("aut", names, "en-US"), "Austria");
    EXPECT_EQ(territoryDisplayName("AUT", names, "de-DE"), "\u00D6sterreich");
    EXPECT_EQ(territoryDisplayName("XKS", names, "de-DE"), "Kosovo");
    EXPECT_EQ(territoryDisplayName("ZZZ", names, "en-US"), std::nullopt);
    // A list shows the name with the code beneath; a territory named by its code alone shows it once.
    EXPECT_EQ(territoryLabel(" aut", names, "de-DE"), (TerritoryLabel{.name = "\u00D6sterreich", .code = "AUT"}));
    EXPECT_EQ(territoryLabel("zzz", names, "de-DE"), (TerritoryLabel{.name = "ZZZ", .code = ""}));

    // German sorts "Ö" with "O"; Swedish after "Z".
    EXPECT_LT(nameSortKey("\u00D6sterreich", "de-DE"), nameSortKey("Schweiz", "de-DE"));
    EXPECT_GT(nameSortKey("\u00D6sterreich", "sv-SE"), nameSortKey("Zambia", "sv-SE"));
    EXPECT_LT(nameSortKey("\u00C5land", "en-US"), nameSortKey("Bahamas", "en-US"));
}

}  // namespace
}  // namespace ferrolin
