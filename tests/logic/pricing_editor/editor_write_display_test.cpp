#include "logic/pricing_editor/editor_write_display.h"

#include <algorithm>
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
    const std::vector<TerritoryPricing> rows = rowsOf({"DEU", "fra", "GBR", "ZZY"});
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
        {3, "en-US", "ZZY"},
        {4, "en-US", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.completed) + " " + c.locale);
        EXPECT_EQ(writingTerritoryName(rows, c.completed, names, c.locale), c.name);
    }
}

// The overlay names each row in the reader's language and order, and counts what the store
// answered, not what was sent: "3 / 5" while two rows wait.
TEST(EditorWriteDisplay, TheOverlayListsNamesInTheReadersOrderAndCountsAnswers)
{
    using Phase = UpdatingRowPhase;
    const std::vector<TerritoryPricing> rows = rowsOf({"DEU", "FRA", "GBR", "che", "JPN"});
    const std::map<std::string, std::string> names{{"DEU", "Germany"}, {"FRA", "France"}};
    struct Case {
        std::string locale;
        std::vector<Phase> phases;
        std::vector<std::string> order;
        int answered;
        std::optional<std::string> active;
        std::optional<std::size_t> activePosition;
    };
    const std::vector<Case> cases{
        {"en-US",
         {Phase::done, Phase::done, Phase::unknown, Phase::active, Phase::waiting},
         {"France", "Germany", "Japan", "Switzerland", "United Kingdom"},
         3,
         "Switzerland",
         3},
        {"de-DE",
         {Phase::done, Phase::failed, Phase::active, Phase::waiting, Phase::waiting},
         {"Deutschland", "Frankreich", "Japan", "Schweiz", "Vereinigtes K\u00F6nigreich"},
         2,
         "Vereinigtes K\u00F6nigreich",
         4},
        // Nothing answered yet: the first row is being written, none counts.
        {"en-US",
         {Phase::active, Phase::waiting, Phase::waiting, Phase::waiting, Phase::waiting},
         {"France", "Germany", "Japan", "Switzerland", "United Kingdom"},
         0,
         "Germany",
         1},
        // Every row answered: no territory is in progress.
        {"en-US",
         {Phase::done, Phase::done, Phase::done, Phase::failed, Phase::unknown},
         {"France", "Germany", "Japan", "Switzerland", "United Kingdom"},
         5,
         std::nullopt,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale + " " + std::to_string(c.answered));
        const UpdatingOverlayView view = updatingOverlayView(rows, c.phases, names, c.locale);
        std::vector<std::string> order;
        for (const UpdatingOverlayRow& row : view.rows) {
            order.push_back(row.name);
            EXPECT_EQ(row.phase, c.phases[row.row]);
        }
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(view.answered, c.answered);
        EXPECT_EQ(view.total, 5);
        EXPECT_DOUBLE_EQ(view.fraction(), c.answered / 5.0);
        EXPECT_EQ(view.activeName, c.active);
        EXPECT_EQ(view.activePosition, c.activePosition);
    }
    const UpdatingOverlayView empty = updatingOverlayView({}, {}, names, "en-US");
    EXPECT_TRUE(empty.rows.empty());
    EXPECT_DOUBLE_EQ(empty.fraction(), 0.0);
}

TEST(EditorWriteDisplay, TheRevertDialogNamesPlansOnlyWhereTwoAreScheduled)
{
    using Plans = std::vector<std::optional<std::string>>;
    const std::string upfront = "UPFRONT";
    const std::string monthly = "MONTHLY";
    EXPECT_TRUE(revertDialogNamesPlans(Plans{upfront, monthly}));
    EXPECT_TRUE(revertDialogNamesPlans(Plans{std::string("monthly")}));
    EXPECT_FALSE(revertDialogNamesPlans(Plans{upfront, upfront}));
    // An in-app purchase has no plan.
    EXPECT_FALSE(revertDialogNamesPlans(Plans{std::nullopt}));
    EXPECT_FALSE(revertDialogNamesPlans(Plans{}));
}

TEST(EditorWriteDisplay, ATerritoryShowsItsNameAndItsAlpha2Code)
{
    const std::map<std::string, std::string> names{{"AUT", "Austria"}, {"ZZY", "Elsewhere"}};
    struct Case {
        std::string iso3;
        std::string locale;
        TerritoryLabel label;
    };
    const std::vector<Case> cases{
        {"aut", "en-US", {.name = "Austria", .code = "AT"}},
        {" AUT", "de-DE", {.name = "\u00D6sterreich", .code = "AT"}},
        // No alpha-2 code: the alpha-3 code stands beneath the name.
        {"ZZY", "de-DE", {.name = "Elsewhere", .code = "ZZY"}},
        // Nothing names it: the code alone, once.
        {"ZZZ", "en-US", {.name = "ZZZ", .code = ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iso3 + " " + c.locale);
        EXPECT_EQ(editorTerritoryLabel(c.iso3, names, c.locale), c.label);
    }
}

// The revert dialog lists each territory once, by the name it shows, in the user's alphabetical
// order: German puts Österreich after Frankreich, though AUT is the first code.
TEST(EditorWriteDisplay, TheRevertDialogListsTerritoriesByNameInTheUsersLanguage)
{
    const std::map<std::string, std::string> names{{"AUT", "Austria"}, {"DEU", "Germany"}, {"FRA", "France"}};
    const std::vector<std::string> codes{"FRA", "aut", "DEU", "FRA ", "AUT"};
    struct Case {
        std::string locale;
        std::vector<std::string> order;
    };
    for (const Case& c :
         {Case{"en-US", {"AUT", "FRA", "DEU"}}, Case{"de-DE", {"DEU", "FRA", "AUT"}}, Case{"ar-SA", {}}}) {
        SCOPED_TRACE(c.locale);
        const std::vector<RevertDialogTerritory> listed = revertDialogTerritories(codes, names, c.locale);
        std::vector<std::string> order;
        std::vector<std::string> keys;
        for (const RevertDialogTerritory& territory : listed) {
            order.push_back(territory.iso3);
            EXPECT_EQ(territory.label, editorTerritoryLabel(territory.iso3, names, c.locale));
            keys.push_back(nameSortKey(territory.label.name, c.locale));
        }
        ASSERT_EQ(order.size(), 3U);
        EXPECT_TRUE(std::ranges::is_sorted(keys));
        if (!c.order.empty()) {
            EXPECT_EQ(order, c.order);
        }
    }
    // Arabic names the territories in Arabic.
    EXPECT_EQ(revertDialogTerritories({"DEU"}, names, "ar-SA").at(0).label.name,
              "\u0623\u0644\u0645\u0627\u0646\u064A\u0627");
    EXPECT_TRUE(revertDialogTerritories({}, names, "en-US").empty());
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
