/*
 * Tests a searchable price picker built from three parts: a filter model that shows matching
 * options in their original order, a panel with a search field, a list and an empty label, and a
 * select that displays and reports the chosen value. Search text is normalized before it is
 * compared. A typed wrapper returns non-numeric values as their own type.
 */
#include "ui/widgets/searchable_price_select.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

// Each option holds a value, a shown label and a second string. Only the third option's second
// string differs from its label.
std::vector<SearchablePriceOption> prices()
{
    return {
        {0.99, QStringLiteral("$0.99"), QStringLiteral("$0.99")},
        {1.99, QStringLiteral("$1.99"), QStringLiteral("$1.99")},
        {9.0, QStringLiteral("US$ 9.00"), QStringLiteral("us$9")},
        {19.99, QStringLiteral("$19.99"), QStringLiteral("$19.99")},
    };
}

QStringList shownLabels(const SearchablePriceFilterModel& model)
{
    QStringList labels;
    // The labels are read from the display data of column 0, in row order, so the comparisons also
    // check ordering.
    for (int row = 0; row < model.rowCount(); ++row) {
        labels.append(model.index(row, 0).data().toString());
    }
    return labels;
}

TEST(NormalizeSearch, LowerCasesReadsCommasAsPointsAndDropsSpaces)
{
    // Normalizing lowercases the text, turns the comma into a point and removes every space and
    // tab, so " US $ 9,99\t" becomes "us$9.99". Text made only of spaces becomes an empty QString.
    EXPECT_EQ(normalizeSearch(QStringLiteral(" US $ 9,99\t")), QStringLiteral("us$9.99"));
    EXPECT_EQ(normalizeSearch(QStringLiteral("   ")), QString());
}

TEST(SearchablePriceFilterModel, ShowsTheOptionsTheSearchMatchesInTheirOrder)
{
    struct Case {
        const char* search;
        QStringList shown;
    };
    SearchablePriceFilterModel model;
    // In Fatal mode the tester aborts on any breach of the model contract during setOptions or
    // setSearchText.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setOptions(prices());
    const QStringList all{"$0.99", "$1.99", "US$ 9.00", "$19.99"};
    // "0,99" normalizes to "0.99" and matches only $0.99. Blank and empty searches show all four
    // options. ".99" keeps three options in their original order, and "42" matches none.
    for (const Case& c : {Case{"0,99", {"$0.99"}}, Case{"   ", all}, Case{"", all}, Case{"US $ 9", {"US$ 9.00"}},
                          Case{".99", {"$0.99", "$1.99", "$19.99"}}, Case{"42", {}}}) {
        SCOPED_TRACE(c.search);
        model.setSearchText(QString::fromUtf8(c.search));
        EXPECT_EQ(shownLabels(model), c.shown);
    }
}

TEST(SearchablePriceSelect, ShowsThePlaceholderTheChosenLabelOrTheValueItself)
{
    SearchablePriceSelect select;
    select.setOptions(prices());
    select.setTexts(QStringLiteral("Choose a price"), QStringLiteral("No price"), QStringLiteral("Search"));

    EXPECT_EQ(select.displayText(), QStringLiteral("Choose a price"));
    select.setValue(1.99);
    EXPECT_EQ(select.displayText(), QStringLiteral("$1.99"));
    // 4.49 matches no option, so the value itself is displayed as "4.49".
    select.setValue(4.49);
    EXPECT_EQ(select.displayText(), QStringLiteral("4.49"));
}

TEST(SearchablePriceSelect, ChoosingReportsTheValueAndClearingReportsNothing)
{
    SearchablePriceSelect select;
    select.setOptions(prices());
    QSignalSpy changed(&select, &SearchablePriceSelect::changed);

    // Choosing an empty QVariant emits no changed signal.
    select.choose(QVariant());
    EXPECT_EQ(changed.count(), 0);

    // After normalization, "19" appears in "$19.99" but not in "$1.99", so one row remains.
    select.panel()->searchField()->setText(QStringLiteral("19"));
    ASSERT_EQ(select.model()->rowCount(), 1);
    // Emitting the list's clicked signal for row 0 acts as picking that row, without a real mouse
    // click.
    emit select.panel()->list()->clicked(select.model()->index(0, 0));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toDouble(), 19.99);
    EXPECT_EQ(select.displayText(), QStringLiteral("$19.99"));
    // A fresh search after a choice.
    EXPECT_EQ(select.model()->rowCount(), 4);
}

TEST(SearchablePriceSelect, NoMatchShowsTheEmptyTextInsteadOfTheList)
{
    SearchablePriceSelect select;
    select.setOptions(prices());
    select.setTexts(QStringLiteral("Choose a price"), QStringLiteral("No price"), QStringLiteral("Search"));
    SearchablePricePanel& panel = *select.panel();

    // Since "42" matches nothing, the empty label replaces the list, and clearing the field brings
    // the list back.
    panel.searchField()->setText(QStringLiteral("42"));
    EXPECT_TRUE(panel.emptyLabel()->isVisibleTo(&panel));
    EXPECT_TRUE(panel.list()->isHidden());
    EXPECT_EQ(panel.emptyLabel()->text(), QStringLiteral("No price"));

    panel.searchField()->clear();
    EXPECT_FALSE(panel.emptyLabel()->isVisibleTo(&panel));
    EXPECT_FALSE(panel.list()->isHidden());
}

TEST(SearchablePriceSelectOf, TextValuesComeBackTyped)
{
    SearchablePriceSelectOf<std::string> select;
    select.setOptions({{"tier_1", QStringLiteral("Tier 1 · $0.99"), QStringLiteral("tier_1 $0.99")},
                       {"tier_2", QStringLiteral("Tier 2 · $1.99"), QStringLiteral("tier_2 $1.99")}});
    std::vector<std::string> chosen;
    // setValue below does not call this callback, so only the later choose call adds an entry.
    select.onChanged([&chosen](const std::string& id) { chosen.push_back(id); });

    select.setValue(std::string("tier_2"));
    EXPECT_EQ(select.widget()->displayText(), QStringLiteral("Tier 2 · $1.99"));
    // toVariant wraps the id so it can be passed to the untyped widget's choose, and the callback
    // then receives it back as a std::string.
    select.widget()->choose(SearchablePriceSelectOf<std::string>::toVariant("tier_1"));

    EXPECT_EQ(chosen, std::vector<std::string>{"tier_1"});
    delete select.widget();
}

}  // namespace
}  // namespace ferrolin
