/*
 * Places a metric tile with a long title in three hosts: a wrapping flow row, a responsive grid,
 * and a row that fixes the tile at 120 pixels. It then checks whether the title label shows the
 * full text or an elided one. Each case builds its own page, and that page's layout takes both
 * tiles, so they are destroyed with the page at the end of the iteration.
 */
#include <QApplication>
#include <QHBoxLayout>
#include <memory>

#include <gtest/gtest.h>

#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_responsive_grid.h"
#include "ui/design_system/app_sections.h"
#include "ui/design_system/flow_layout.h"
#include "ui/design_system/screenshot_support.h"

namespace ferrolin {
namespace {

const QString kTitle = QStringLiteral("Scheduled store changes");

// Finds the title label by its object name; it returns null if the tile names the label otherwise,
// which the test asserts against.
AppElidedLabel* titleOf(const AppMetricTile& tile)
{
    return tile.findChild<AppElidedLabel*>(QStringLiteral("metricLabel"));
}

// A tile's title is cut only where the tile has too little room for it: a tile sized by its
// content (in a wrapping row) or given room by a grid shows it whole.
TEST(AppMetricTile, TheTitleIsCutOnlyWhereTheTileLacksRoom)
{
    enum class Host { wrappingRow, grid, narrowFixed };
    struct Case {
        const char* name;
        Host host;
        int width;
        bool whole;
    };
    for (const Case& c : {Case{"wrapping row", Host::wrappingRow, 700, true}, Case{"grid", Host::grid, 1300, true},
                          Case{"narrow fixed tile", Host::narrowFixed, 700, false}}) {
        SCOPED_TRACE(c.name);
        QWidget page;
        auto* tile = new AppMetricTile(kTitle, QStringLiteral("7"), AppIconRole::workflows);
        auto* other = new AppMetricTile(QStringLiteral("Apps"), QStringLiteral("12"), AppIconRole::apps);
        switch (c.host) {
        case Host::wrappingRow: {
            auto* flow = new FlowLayout(&page, 12, 12);
            flow->addWidget(tile);
            flow->addWidget(other);
            break;
        }
        case Host::grid: {
            auto* grid = new AppResponsiveGrid(
                {.minColumns = 2, .maxColumns = 4, .childAspectRatio = 1.55, .minTileWidth = 168}, &page);
            grid->addWidget(tile);
            grid->addWidget(other);
            break;
        }
        case Host::narrowFixed: {
            auto* row = new QHBoxLayout(&page);
            // Only this host limits the tile's width, so only here is the title expected to be
            // cut.
            tile->setFixedWidth(120);
            row->addWidget(tile);
            row->addWidget(other);
            row->addStretch(1);
            break;
        }
        }
        page.show();
        test::settleAtWidth(page, c.width);
        const AppElidedLabel* title = titleOf(*tile);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->shownText() == kTitle, c.whole) << title->shownText().toStdString();
        if (c.whole) {
            // A width one pixel below the hint still counts as whole, to allow for rounding.
            EXPECT_GE(title->width(), title->sizeHint().width() - 1);
        } else {
            EXPECT_TRUE(title->shownText().endsWith(QChar(0x2026)));
        }
    }
}

}  // namespace
}  // namespace ferrolin
