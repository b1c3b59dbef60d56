/*
 * Tests a table model that shows the rows of an asynchronous value through a column list: each
 * column gives a cell's text, and may give a sort value and an alignment, while the localization
 * turns title keys into headers. Rows show while the value holds data, also while it reloads over
 * earlier data, and each new state resets the model. The fixture wraps the model in a tester that
 * stops at the first inconsistency; the tests drive it by setState, through a sorting and
 * filtering proxy, and by a bound controller.
 */
#include "ui/design_system/async_list_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "ui/design_system/ui_kit_fixture.h"

namespace ferrolin {
namespace {

struct TerritoryPrice {
    std::string country;
    double price;
};
using Prices = std::vector<TerritoryPrice>;

// Prices display with two decimals but sort by the raw double through sortValue; the country
// column gives neither a sort value nor an alignment.
std::vector<ListColumn<TerritoryPrice>> priceColumns()
{
    return {
        {.titleKey = LocalizationKeys::country,
         .text = [](const TerritoryPrice& row) { return QString::fromStdString(row.country); }},
        {.titleKey = LocalizationKeys::commonPrice,
         .text = [](const TerritoryPrice& row) { return QString::number(row.price, 'f', 2); },
         .sortValue = [](const TerritoryPrice& row) { return QVariant(row.price); },
         .alignment = Qt::AlignRight | Qt::AlignVCenter},
    };
}

// Kept unsorted, so a plain dump shows the rows in this insertion order.
const Prices kPrices{{"France", 9.99}, {"Japan", 10.49}, {"Brazil", 4.99}, {"Finland", 10.99}};

// One line per row, the cells joined by " | ".
QStringList dump(const QAbstractItemModel& model)
{
    QStringList lines;
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model.columnCount(); ++column) {
            // data() with no role reads the display text each column's text function made.
            cells.append(model.index(row, column).data().toString());
        }
        lines.append(cells.join(QStringLiteral(" | ")));
    }
    return lines;
}

// Members are built in declaration order, so texts exists before the model takes its localization,
// and the tester and spy attach to a model already built.
class AsyncListModelTest : public ::testing::Test {
protected:
    test::ShippedTexts texts;
    AsyncListModel<TerritoryPrice> model{priceColumns(), &texts.localization()};
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    QSignalSpy resets{&model, &QAbstractItemModel::modelReset};
};

TEST_F(AsyncListModelTest, ShowsTheRowsOfDataAndOfAReloadButNoneWhileLoadingOrFailed)
{
    struct Case {
        const char* name;
        AsyncValue<Prices> state;
        QStringList lines;
    };
    const QStringList all{"France | 9.99", "Japan | 10.49", "Brazil | 4.99", "Finland | 10.99"};
    // A failure shows no rows even after a state with data; a reload keeps the rows it already
    // holds.
    const std::vector<Case> cases{
        {"loading", AsyncValue<Prices>::loading(), {}},
        {"data", AsyncValue<Prices>::data(kPrices), all},
        {"reloading", AsyncValue<Prices>::loading(kPrices), all},
        {"failure", AsyncValue<Prices>::error(std::make_exception_ptr(StateError("disk gone"))), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.setState(c.state);
        EXPECT_EQ(dump(model), c.lines);
        EXPECT_EQ(model.columnCount(), 2);
    }
    // Each setState resets the model once, one reset per case.
    EXPECT_EQ(resets.count(), 4);
}

TEST_F(AsyncListModelTest, HeadersComeFromTheTitleKeysAndCellsKeepTheirAlignment)
{
    model.setState(AsyncValue<Prices>::data(kPrices));
    const Localization& localization = texts.localization();
    EXPECT_EQ(model.headerData(0, Qt::Horizontal), localization.tr(LocalizationKeys::country));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal), localization.tr(LocalizationKeys::commonPrice));
    EXPECT_EQ(model.index(1, 1).data(Qt::TextAlignmentRole).toInt(), (Qt::AlignRight | Qt::AlignVCenter).toInt());
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
              (Qt::AlignRight | Qt::AlignVCenter).toInt());
    // item() indexes the source rows in insertion order, so row 3 is the last one given.
    EXPECT_EQ(model.item(3).country, "Finland");
}

TEST_F(AsyncListModelTest, AProxySortsBySortValueAndFiltersByText)
{
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    QAbstractItemModelTester proxyTester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Without this role the proxy would sort the display text, which orders "10.49" before "4.99".
    proxy.setSortRole(AsyncListModel<TerritoryPrice>::SortRole);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    proxy.setFilterKeyColumn(0);
    model.setState(AsyncValue<Prices>::data(kPrices));

    // By price as a number: as text "10.49" would come before "4.99".
    proxy.sort(1, Qt::AscendingOrder);
    EXPECT_EQ(dump(proxy), (QStringList{"Brazil | 4.99", "France | 9.99", "Japan | 10.49", "Finland | 10.99"}));

    // The filter matches a substring of column 0 in any case, so "f" keeps France and Finland and
    // drops Japan and Brazil.
    proxy.setFilterFixedString(QStringLiteral("f"));
    EXPECT_EQ(dump(proxy), (QStringList{"France | 9.99", "Finland | 10.99"}));

    // A reload that brings new rows keeps the search and the order.
    Prices later = kPrices;
    later.push_back({"Fiji", 2.99});
    model.setState(AsyncValue<Prices>::data(later));
    // After the model reset the proxy applies the filter and sort again, so Fiji at 2.99 comes
    // first.
    EXPECT_EQ(dump(proxy), (QStringList{"Fiji | 2.99", "France | 9.99", "Finland | 10.99"}));
    // mapToSource turns proxy row 0 into source row 4, where Fiji was appended.
    EXPECT_EQ(model.item(proxy.mapToSource(proxy.index(0, 0)).row()).country, "Fiji");
}

// A controller that publishes what the test gives it.
class PricesController : public AsyncStateController<Prices> {
public:
    PricesController()
        : AsyncStateController("PricesController")
    { }
    // load does nothing, so the state changes only when the test publishes.
    QCoro::Task<> load() override { co_return; }
    void publish(AsyncValue<Prices> value) { setState(std::move(value)); }
};

TEST_F(AsyncListModelTest, FollowsABoundController)
{
    PricesController controller;
    model.bind(controller);
    // Until the controller publishes, the bound model shows no rows.
    EXPECT_EQ(model.rowCount(), 0);

    controller.publish(AsyncValue<Prices>::data({{"Japan", 10.49}}));

    EXPECT_EQ(dump(model), QStringList{"Japan | 10.49"});
}

}  // namespace
}  // namespace ferrolin
