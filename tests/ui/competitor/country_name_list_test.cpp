#include "ui/competitor/country_name_list.h"

#include <QApplication>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "ui/design_system/app_surface.h"
#include "ui/design_system/screenshot_support.h"

namespace ferrolin {
namespace {

const QString kLongName = QStringLiteral("British Indian Ocean Territory");

// A name longer than its column ends inside the column, whatever the width: it is never painted
// across the name beside it. The whole name stays in its tooltip.
TEST(CountryNameList, ALongNameStaysInsideItsColumn)
{
    const test::ScopedTheme restore;
    const std::vector<std::string> names{
        "Austria", kLongName.toStdString(), "Chile", "Denmark", "Estonia", "France", "Greece", "Hungary", "Iceland",
        "Japan"};
    bool cut = false;
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        test::applyThemeMode(theme.mode);
        for (const int width : {500, 1400}) {
            SCOPED_TRACE(width);
            auto* list = new CountryNameList(names);
            AppSurface card(list);
            test::settleAtWidth(card, width);
            card.show();
            test::settleAtWidth(card, width);

            const int cell = list->gridSize().width();
            // Two wide columns hold the name at 500 px; eight narrow ones at 1400 px do not.
            cut = cut || list->fontMetrics().horizontalAdvance(kLongName) > cell;
            QAbstractItemModel& model = *list->model();
            for (int row = 0; row < model.rowCount(); ++row) {
                const QModelIndex index = model.index(row, 0);
                const QRect rect = list->visualRect(index);
                SCOPED_TRACE(index.data().toString().toStdString());
                EXPECT_LE(rect.width(), cell);
                EXPECT_EQ(index.data(Qt::ToolTipRole).toString(), index.data().toString());
                if (row + 1 < model.rowCount()) {
                    const QRect next = list->visualRect(model.index(row + 1, 0));
                    if (next.top() == rect.top()) {
                        EXPECT_LT(rect.right(), next.left());
                    }
                }
            }
            EXPECT_TRUE(card.grab().save(test::screenshotDirectory().filePath(
                QStringLiteral("country_name_list_long-name_%1_%2.png").arg(width).arg(QLatin1String(theme.name)))));
        }
    }
    EXPECT_TRUE(cut) << "at some width the name must be longer than its column for the test to tell";
}

}  // namespace
}  // namespace ferrolin
