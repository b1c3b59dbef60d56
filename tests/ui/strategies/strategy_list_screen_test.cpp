/*
 * Tests for the strategy list screen, driven through the shared strategy-screens fixture. Each
 * test stores strategies, builds a list page at a chosen width, and looks up child widgets by type
 * and object name. The checks cover the empty state, the count line, each card's badge and factor
 * rows, and name and date formatting across locales. They also cover load failure and retry, the
 * width breakpoints, confirmed and failed deletes, and the editor round trip. Screenshots are
 * taken for each theme in kScreenshotThemes at a narrow and a wide width.
 */
#include "ui/strategies/strategy_list_screen.h"

#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <map>

#include "fakes/task_test_support.h"
#include "foundation/locale_format.h"
#include "state/strategies/strategy_list_controller.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_page.h"
#include "ui/design_system/app_sections.h"
#include "ui/design_system/async_view.h"
#include "ui/strategies/strategy_editor_screen.h"
#include "ui/strategies/strategy_screens_fixture.h"
#include "ui/widgets/view_helpers.h"

namespace ferrolin::test {
namespace {

using EditorPage = ::ferrolin::StrategyEditorScreen;
using ListPage = ::ferrolin::StrategyListScreen;

// Fixture that adds lookup helpers over the shared fixture, so each test reads the page through
// widget types and object names only.
class StrategyListScreen : public StrategyScreensFixture {
protected:
    // Builds a fresh page over the fixture's context and hands it to show at the given width, 1000
    // by default. Calling it again inside a loop builds a new page for each width.
    ListPage& list(int width = 1000) { return show(new ListPage(*context_), width); }

    // Collects every StrategyItemCard under the page. They are copied into a std::vector so the
    // tests can compare its size with unsigned literals and index single cards.
    static std::vector<StrategyItemCard*> cards(const ListPage& screen)
    {
        const QList<StrategyItemCard*> found = screen.findChildren<StrategyItemCard*>();
        return {found.begin(), found.end()};
    }

    // The texts of the visible labels of the page, each with how often it is shown.
    static std::map<QString, int> shownTexts(const QWidget& page)
    {
        std::map<QString, int> shown;
        for (const QLabel* label : page.findChildren<QLabel*>()) {
            // isVisible is false for a label whose ancestor is hidden, so text in collapsed parts
            // is not counted. Empty labels are skipped so blank placeholders never appear as keys.
            if (label->isVisible() && !label->text().isEmpty()) {
                ++shown[label->text()];
            }
        }
        return shown;
    }

    // Renders each "factor-row" child as "territory value", for example "France 0.95". Tests
    // compare the whole list, so row order matters.
    static QStringList factorRows(const StrategyItemCard& card)
    {
        QStringList rows;
        for (const QWidget* row : card.findChildren<QWidget*>(QStringLiteral("factor-row"))) {
            rows << row->findChild<AppElidedLabel*>(QStringLiteral("factor-territory"))->text() + QStringLiteral(" ")
                    + row->findChild<QLabel*>(QStringLiteral("factor-value"))->text();
        }
        return rows;
    }

    // The one short-date style of every screen, of the local day.
    static QString shortDate(const DateTime& time)
    {
        // Converts to local time first and formats with the current formatLocale(), so the
        // expected text follows whichever locale the test has set.
        return QString::fromStdString(formatShortDate(time.toLocal(), formatLocale()));
    }
};

// With nothing stored, the empty state exists, there are no cards, and the count label is absent
// rather than merely hidden.
TEST_F(StrategyListScreen, NoStrategiesShowTheEmptyStateWithoutACount)
{
    ListPage& screen = list();
    EXPECT_NE(screen.findChild<AppEmptyState*>(QStringLiteral("strategy-empty")), nullptr);
    EXPECT_TRUE(cards(screen).empty());
    EXPECT_EQ(screen.findChild<QLabel*>(QStringLiteral("strategy-count")), nullptr);
}

// One header names the list and one line counts it; every card shows its own figures once and
// its first factors, whatever the width.
TEST_F(StrategyListScreen, OneHeaderOneCountAndCardsWithTheirContent)
{
    // Three strategies with 2, 4 and 0 factors, so the preview row counts come out as 2, 3
    // (capped) and 0.
    store({.id = "a", .name = "Nordics", .factors = {{"SWE", 0.9}, {"NOR", 0.8}}});
    store({.id = "b", .name = "Europe", .factors = {{"SWE", 0.9}, {"DEU", 1.0}, {"FRA", 0.95}, {"NOR", 0.8}}});
    store({.id = "c", .name = "Empty"});
    // The same checks run at a narrow and a wide width, so the layout cannot drop or duplicate
    // content at either breakpoint.
    for (const int width : {500, 1300}) {
        SCOPED_TRACE(width);
        ListPage& screen = list(width);
        EXPECT_EQ(screen.findChildren<AppPageHeader*>().size(), 1);
        // The list shows no metric tiles; the count is carried by the single "strategy-count"
        // label.
        EXPECT_TRUE(screen.findChildren<AppMetricTile*>().isEmpty());
        const std::map<QString, int> shown = shownTexts(screen);
        EXPECT_EQ(shown.at(tr(LocalizationKeys::priceStrategies)), 1);
        EXPECT_EQ(shown.at(tr(LocalizationKeys::strategiesStrategyListDescription)), 1);
        const QList<QLabel*> counts = screen.findChildren<QLabel*>(QStringLiteral("strategy-count"));
        ASSERT_EQ(counts.size(), 1);
        EXPECT_EQ(counts.front()->text(), tr(LocalizationKeys::strategiesStrategiesCount, {{"count", "3"}}));
        // Pins the English rendering of the count template: count 3 gives "3 strategies".
        EXPECT_EQ(counts.front()->text(), QStringLiteral("3 strategies"));

        ASSERT_EQ(cards(screen).size(), 3U);
        for (StrategyItemCard* card : cards(screen)) {
            SCOPED_TRACE(card->strategy().name);
            const auto factors = static_cast<int>(card->strategy().factors.size());
            QStringList badges;
            for (const AppStatusBadge* badge : card->findChildren<AppStatusBadge*>()) {
                badges << badge->label();
            }
            // Each card has exactly one status badge, the country count built from its factor
            // count.
            EXPECT_EQ(badges,
                      QStringList{tr(LocalizationKeys::strategiesCountriesCount,
                                     {{QStringLiteral("count"), QString::number(factors)}})});
            // The preview caps at three rows: the 4-factor strategy shows 3, the 2-factor one
            // shows 2, the empty one 0.
            EXPECT_EQ(factorRows(*card).size(), std::min(factors, 3));
            // Everything the card holds is inside it, none cut off by the card's edge.
            for (const QWidget* part : card->findChildren<QWidget*>(QStringLiteral("factor-row"))) {
                // The row's origin is mapped into card coordinates, so the box is compared against
                // the card's own rect.
                const QRect box(part->mapTo(card, QPoint(0, 0)), part->size());
                EXPECT_TRUE(card->rect().contains(box));
                EXPECT_TRUE(part->isVisible());
            }
        }
    }
}

// A strategy's name is shown as every name is (shownName): an override it leaves open is gone and
// the name is set apart on its card.
TEST_F(StrategyListScreen, ANameIsShownThroughTheOneNameFunction)
{
    // The name carries U+202E, a right-to-left override that is never closed.
    store({.id = "a", .name = "Pro \u202eMonthly"});
    ListPage& screen = list(1300);
    const QString name = shownName("Pro \u202eMonthly");
    // shownName drops the override and wraps the rest in U+2068 and U+2069, the
    // first-strong-isolate pair, so it cannot reorder the text around it.
    EXPECT_EQ(name, QStringLiteral("\u2068Pro Monthly\u2069"));
    EXPECT_EQ(shownTexts(screen).count(name), 1U);
}

// A card lists its first factors by the territories' names in the user's alphabetical order.
TEST_F(StrategyListScreen, ACardListsItsFirstFactorsByNameInTheUsersLanguage)
{
    // Four factors are stored, so only the first three by localized name appear. Sweden and
    // Schweden sort last in both languages and are cut.
    store({.id = "b", .name = "Europe", .factors = {{"SWE", 0.9}, {"DEU", 1.0}, {"FRA", 0.95}, {"NOR", 0.8}}});
    struct Case {
        const char* locale;
        QStringList rows;
    };
    // Rows follow each locale's sorting and decimal style. In en-US, 1.0 shows as "1.00" and
    // France comes first. In de-DE it shows as "1,00" and Deutschland comes first.
    for (const Case& c : {Case{"en-US", {"France 0.95", "Germany 1.00", "Norway 0.80"}},
                          Case{"de-DE", {"Deutschland 1,00", "Frankreich 0,95", "Norwegen 0,80"}}}) {
        SCOPED_TRACE(c.locale);
        // The locale is switched before the page is built, so the new page formats and sorts with
        // it from the start.
        ASSERT_TRUE(texts_.setLocale(QString::fromLatin1(c.locale)));
        ListPage& screen = list();
        ASSERT_EQ(cards(screen).size(), 1U);
        EXPECT_EQ(factorRows(*cards(screen)[0]), c.rows);
    }
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("en-US")));
}

TEST_F(StrategyListScreen, AFailedLoadShowsTheSanitisedErrorAndRetryLoadsAgain)
{
    store({.id = "a", .name = "Nordics"});
    // Only one read is made to fail. The first load lands in the failure phase, and the retry's
    // read succeeds.
    database->failNextCustomStrategyReads(1);
    ListPage& screen = list();
    ASSERT_EQ(screen.view()->phase(), AsyncView::Phase::failure);
    ASSERT_NE(screen.view()->retryButton(), nullptr);
    EXPECT_FALSE(screen.view()->content()->isVisible());
    screen.view()->retryButton()->click();
    // Retry starts an asynchronous load; settle lets it finish before the phase is checked.
    settle();
    EXPECT_EQ(screen.view()->phase(), AsyncView::Phase::content);
    EXPECT_TRUE(screen.view()->content()->isVisible());
    EXPECT_EQ(cards(screen).size(), 1U);
}

TEST_F(StrategyListScreen, ColumnsAndInsetFollowTheWidth)
{
    store({.id = "a", .name = "A"});
    ListPage& screen = list();
    // Breakpoints of the list's own width. Below 760 there is 1 column, from 760 there are 2, and
    // from 1200 there are 3. The inset grows from 16 to 24 at 960.
    for (const auto& [width, columns, inset] : std::vector<std::tuple<int, int, int>>{
             {759, 1, 16}, {760, 2, 16}, {960, 2, 24}, {1199, 2, 24}, {1200, 3, 24}}) {
        SCOPED_TRACE(width);
        // The width the page's body gives the list.
        for (int round = 0; round < 3; ++round) {
            // The navigator is grown or shrunk by the gap between the wanted and actual list
            // width. The three rounds let the layout settle, and the assertion below checks the
            // width was reached exactly.
            navigator_->resize(navigator_->width() + width - screen.view()->width(), 760);
            settle();
        }
        ASSERT_EQ(screen.view()->width(), width);
        EXPECT_EQ(screen.columns(), columns);
        EXPECT_EQ(screen.inset(), inset);
    }
}

TEST_F(StrategyListScreen, AStrategyWithoutFactorsShowsZeroCountries)
{
    store({.id = "a", .name = "Empty one"});
    ListPage& screen = list();
    ASSERT_EQ(cards(screen).size(), 1U);
    std::vector<QString> badges;
    for (const AppStatusBadge* badge : cards(screen)[0]->findChildren<AppStatusBadge*>()) {
        badges.push_back(badge->label());
    }
    EXPECT_EQ(badges,
              (std::vector<QString>{tr(LocalizationKeys::strategiesCountriesCount, {{QStringLiteral("count"), "0"}})}));
    EXPECT_EQ(badges[0], QStringLiteral("0 countries"));
    // With no factors, the card builds no "factor-preview" container at all, not an empty one.
    EXPECT_EQ(cards(screen)[0]->findChild<QWidget*>(QStringLiteral("factor-preview")), nullptr);
}

// A strategy stored without a date shows none on its card, in any language, beside one that has.
TEST_F(StrategyListScreen, AnUndatedStrategyShowsNoDateBesideADatedOne)
{
    // No createdAt or updatedAt is given, so this strategy is stored undated.
    store({.id = "undated", .name = "Imported", .factors = {{"SWE", 0.9}}});
    store({.id = "dated",
           .name = "Nordics",
           .factors = {{"NOR", 0.8}},
           .createdAt = DateTime::utc(2025, 5, 1).toLocal(),
           .updatedAt = DateTime::utc(2025, 5, 2).toLocal()});
    ScopedTheme restore;
    for (const QString& locale : {QStringLiteral("en-US"), QStringLiteral("de-DE")}) {
        ASSERT_TRUE(texts_.setLocale(locale));
        for (const ThemeCase& theme : kScreenshotThemes) {
            applyThemeMode(theme.mode);
            for (const int width : {500, 1400}) {
                SCOPED_TRACE(locale.toStdString() + " " + std::to_string(width));
                ListPage& screen = list(width);
                std::map<std::string, QStringList> dates;
                for (const StrategyItemCard* card : cards(screen)) {
                    // Dates are keyed by strategy id. operator[] creates an empty list for a card
                    // with no date label, which the comparison below expects.
                    QStringList& shown = dates[card->strategy().id];
                    for (const QLabel* date : card->findChildren<QLabel*>(QStringLiteral("updated-date"))) {
                        shown << date->text();
                    }
                }
                EXPECT_EQ(dates["undated"], QStringList{});
                // The card shows updatedAt (May 2), not createdAt (May 1).
                EXPECT_EQ(dates["dated"], QStringList{shortDate(DateTime::utc(2025, 5, 2))});
                for (const auto& [text, times] : shownTexts(screen)) {
                    // 1970 is the Unix epoch year; no visible text may show it, as a zero
                    // timestamp formatted as a date would.
                    EXPECT_FALSE(text.contains(QStringLiteral("1970"))) << text.toStdString();
                }
                screenshot(*navigator_,
                           QStringLiteral("strategy_list_undated-%1_%2_%3.png").arg(locale).arg(width).arg(theme.name));
            }
        }
    }
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("en-US")));
}

TEST_F(StrategyListScreen, OnlyAConfirmedDeleteDeletes)
{
    store({.id = "a", .name = "Nordics", .factors = {{"SWE", 0.9}}});
    ListPage& screen = list();
    const CustomStrategy strategy = cards(screen)[0]->strategy();
    // The next confirmation is answered no, so this first confirmDelete must leave the store and
    // the cards alone.
    AppOverlayAnswers::answerNextConfirm(false);
    waitFor(screen.confirmDelete(strategy));
    settle();
    EXPECT_EQ(database->loadCustomStrategies().size(), 1U);
    EXPECT_EQ(cards(screen).size(), 1U);
    // Exactly one confirmation was asked, titled with the delete-strategy text.
    EXPECT_EQ(AppOverlayAnswers::asked(), QStringList{tr(LocalizationKeys::deleteStrategy)});

    // This time the answer is yes, so the strategy leaves both the database and the list.
    AppOverlayAnswers::answerNextConfirm(true);
    waitFor(screen.confirmDelete(strategy));
    settle();
    EXPECT_TRUE(database->loadCustomStrategies().empty());
    EXPECT_TRUE(cards(screen).empty());
}

TEST_F(StrategyListScreen, AFailedDeleteLeavesTheListAndSaysNothing)
{
    store({.id = "a", .name = "Nordics"});
    ListPage& screen = list();
    // The next write fails after a confirmed yes. The card stays and no toast appears.
    database->failNextCustomStrategyWrites(1);
    AppOverlayAnswers::answerNextConfirm(true);
    waitFor(screen.confirmDelete(cards(screen)[0]->strategy()));
    settle();
    EXPECT_EQ(database->loadCustomStrategies().size(), 1U);
    EXPECT_EQ(cards(screen).size(), 1U);
    EXPECT_EQ(toast(), nullptr);
}

TEST_F(StrategyListScreen, AnEditedStrategysCardShowsTheNewUpdateDate)
{
    const CustomStrategy original{.id = "a",
                                  .name = "Nordics",
                                  .factors = {{"SWE", 0.9}, {"NOR", 0.8}},
                                  .createdAt = DateTime::utc(2024, 1, 10).toLocal(),
                                  .updatedAt = DateTime::utc(2024, 1, 10).toLocal()};
    store(original);
    ListPage& screen = list();
    EXPECT_EQ(cards(screen)[0]->findChild<QLabel*>(QStringLiteral("updated-date"))->text(),
              shortDate(original.updatedAt));

    // openEditor returns a task that stays pending while the editor is open; settle lets the
    // editor page be pushed.
    QCoro::Task<> editing = screen.openEditor(original);
    settle();
    auto* editor = navigator_->findChild<EditorPage*>();
    ASSERT_NE(editor, nullptr);
    // Saving closes the editor, which lets the editing task finish and the list reload.
    waitFor(editor->save());
    waitFor(std::move(editing));
    settle();
    ASSERT_EQ(cards(screen).size(), 1U);
    // The new date comes from the fixture's clock, so the save stamped updatedAt with
    // clock->now().
    EXPECT_EQ(cards(screen)[0]->findChild<QLabel*>(QStringLiteral("updated-date"))->text(), shortDate(clock->now()));
}

TEST_F(StrategyListScreen, ClosingTheEditorWithoutSavingReloadsTheList)
{
    ListPage& screen = list();
    // nullopt opens the editor for a new strategy.
    QCoro::Task<> editing = screen.openEditor(std::nullopt);
    settle();
    ASSERT_NE(navigator_->findChild<EditorPage*>(), nullptr);
    // Saved elsewhere while the editor is open, without the list's provider hearing of it.
    database->upsertCustomStrategy({.id = "b", .name = "Elsewhere"});
    // Popping closes the editor without saving. The list still reloads from the database, so it
    // picks up the strategy written behind its back.
    navigator_->pop();
    waitFor(std::move(editing));
    settle();
    ASSERT_EQ(cards(screen).size(), 1U);
    EXPECT_EQ(cards(screen)[0]->strategy().name, "Elsewhere");
}

// Empty-list shots come first, then three strategies: a two-factor dated one, a name long enough
// to wrap, and one with no factors.
TEST_F(StrategyListScreen, Screenshots)
{
    ScopedTheme restore;
    for (const ThemeCase& theme : kScreenshotThemes) {
        applyThemeMode(theme.mode);
        for (const int width : {500, 1300}) {
            list(width);
            screenshot(*navigator_, QStringLiteral("strategy_list_empty_%1_%2.png").arg(width).arg(theme.name));
        }
    }
    store({.id = "a",
           .name = "Nordics",
           .factors = {{"SWE", 0.9}, {"NOR", 0.8}},
           .createdAt = DateTime::utc(2025, 5, 1).toLocal(),
           .updatedAt = DateTime::utc(2025, 5, 2).toLocal()});
    store({.id = "b",
           .name = "Emerging markets with a name long enough to wrap onto a second line of the card",
           .factors = {{"IND", 0.3}, {"BRA", 0.5}, {"MEX", 0.55}},
           .createdAt = DateTime::utc(2025, 5, 3).toLocal(),
           .updatedAt = DateTime::utc(2025, 5, 3).toLocal()});
    store({.id = "c",
           .name = "Empty",
           .createdAt = DateTime::utc(2025, 5, 4).toLocal(),
           .updatedAt = DateTime::utc(2025, 5, 4).toLocal()});
    for (const ThemeCase& theme : kScreenshotThemes) {
        applyThemeMode(theme.mode);
        for (const int width : {500, 1300}) {
            list(width);
            screenshot(*navigator_, QStringLiteral("strategy_list_data_%1_%2.png").arg(width).arg(theme.name));
        }
    }
}

// The list's loading and failed states, each from a scope that has read nothing yet, and the
// list with strategies in German.
class StrategyListStateShots : public StrategyListScreen {
protected:
    // Rebuilds the fixture so the next page starts from a scope that has read nothing. The
    // navigator and its pages go first, then the context they were built from, then the scope, and
    // SetUp creates them anew.
    void freshScope()
    {
        navigator_.reset();
        context_.reset();
        scope_.reset();
        SetUp();
    }
};

TEST_F(StrategyListStateShots, LoadingFailedAndGermanScreenshots)
{
    ScopedTheme restore;
    for (const ThemeCase& theme : kScreenshotThemes) {
        for (const int width : {500, 1300}) {
            SCOPED_TRACE(std::string(theme.name) + " " + std::to_string(width));
            freshScope();
            applyThemeMode(theme.mode);
            // The first frame, laid out before the event loop runs the queued first load.
            auto* page = new ListPage(*context_);
            navigator_->setRoot(page);
            navigator_->resize(width, 760);
            navigator_->show();
            for (int round = 0; round < 5; ++round) {
                // Only layout requests are delivered, five rounds deep. The queued first load
                // stays unrun, so the page is still in its skeleton phase.
                QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            }
            EXPECT_EQ(page->view()->phase(), AsyncView::Phase::skeleton);
            screenshot(*navigator_, QStringLiteral("strategy_list_loading_%1_%2.png").arg(width).arg(theme.name));

            // The strategy is stored in one fresh scope, and then another fresh scope is made. The
            // list is thus built in a scope that has read nothing, and the failing read is its
            // first load.
            freshScope();
            applyThemeMode(theme.mode);
            store({.id = "a", .name = "Nordics"});
            freshScope();
            applyThemeMode(theme.mode);
            database->failNextCustomStrategyReads(1);
            ListPage& failed = list(width);
            EXPECT_EQ(failed.view()->phase(), AsyncView::Phase::failure);
            screenshot(*navigator_, QStringLiteral("strategy_list_failed_%1_%2.png").arg(width).arg(theme.name));
        }
    }
    // German is set before the fresh scope, so the data shots render German names, dates and
    // decimals.
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("de-DE")));
    freshScope();
    store({.id = "a", .name = "Nordics", .factors = {{"SWE", 0.9}, {"NOR", 0.8}}});
    store({.id = "b", .name = "Schwellenländer", .factors = {{"IND", 0.3}, {"BRA", 0.5}, {"MEX", 0.55}}});
    for (const ThemeCase& theme : kScreenshotThemes) {
        applyThemeMode(theme.mode);
        for (const int width : {500, 1300}) {
            list(width);
            screenshot(*navigator_, QStringLiteral("strategy_list_data-de-DE_%1_%2.png").arg(width).arg(theme.name));
        }
    }
    // The locale is put back to en-US at the end, as the earlier locale tests also do.
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("en-US")));
}

}  // namespace
}  // namespace ferrolin::test
