#include "services/support/qt_time_zone_database.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

TEST(QtTimeZoneDatabase, KnowsTheZonesOfTheSystemDatabaseOnly)
{
    struct Case {
        std::string id;
        bool valid;
    };
    const std::vector<Case> cases{
        {"Europe/Paris", true},
        {"America/Argentina/Buenos_Aires", true},
        {"UTC", true},
        {"Etc/GMT+1", true},
        {"US/Eastern", true},
        {"europe/paris", false},
        {"Europe/Paris ", false},
        {"Mars/Olympus", false},
        {"../../etc/passwd", false},
        {"UTC+05:30", false},
        {"", false},
    };
    const QtTimeZoneDatabase database;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(database.isValid(c.id), c.valid);
    }
}

}  // namespace
}  // namespace ferrolin
