/*
 * Tests the helpers that turn SQLite column values into domain values. parseDbDate reads only
 * parseable timestamp text, normalised to UTC. recordIdText gives numeric and text ids the same
 * form, and upsertSql builds insert-or-update statements. The typed column readers throw TypeError
 * naming the column and the storage class found, while NULL reads as absent or zero.
 */
#include "data/local_db/sql_values.h"

#include <gtest/gtest.h>

#include "foundation/errors.h"

namespace ferrolin {
namespace {

TEST(ParseDbDate, ReadsOnlyParseableTextAsUtc)
{
    SQLite::Database db(":memory:", SQLite::OPEN_READWRITE);
    SQLite::Statement row(db,
                          "SELECT NULL, 42, '', 'tomorrow', '2025-03-01T12:15:30.123+02:00', "
                          "'2025-03-01T10:15:30.123Z', X'00'");
    ASSERT_TRUE(row.executeStep());

    // Columns 0 to 3 are NULL, an integer, empty text and unparseable text, and none of them
    // yields a date.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(parseDbDate(row.getColumn(i)), std::nullopt);
    }
    const DateTime expected = DateTime::utc(2025, 3, 1, 10, 15, 30, 123);
    // 12:15:30.123 at +02:00 is shifted back two hours, so it equals the Z timestamp in column 5.
    EXPECT_EQ(parseDbDate(row.getColumn(4)), expected);
    EXPECT_EQ(parseDbDate(row.getColumn(5)), expected);
    // A blob is not read as a date, whatever its bytes are.
    EXPECT_EQ(parseDbDate(row.getColumn(6)), std::nullopt);
}

TEST(ParseDbDate, ReadsTextWithoutZoneAsLocalTime)
{
    SQLite::Database db(":memory:", SQLite::OPEN_READWRITE);
    SQLite::Statement row(db, "SELECT '2025-03-01T10:15:30.123'");
    ASSERT_TRUE(row.executeStep());

    // Text with no zone is taken as local wall-clock time and then converted, so the expected UTC
    // value depends on the machine's zone.
    EXPECT_EQ(parseDbDate(row.getColumn(0)), DateTime::local(2025, 3, 1, 10, 15, 30, 123).toUtc());
}

TEST(RecordIdText, NumericAndTextIdsWithTheSameDigitsAreEqual)
{
    SQLite::Database db(":memory:", SQLite::OPEN_READWRITE);
    SQLite::Statement row(db, "SELECT 42, '42', NULL");
    ASSERT_TRUE(row.executeStep());

    // Integer 42 and text '42' both give "42", while NULL gives no id at all.
    EXPECT_EQ(recordIdText(row.getColumn(0)), "42");
    EXPECT_EQ(recordIdText(row.getColumn(1)), "42");
    EXPECT_EQ(recordIdText(row.getColumn(2)), std::nullopt);
}

TEST(UpsertSql, UpdatesEveryOtherColumnInPlace)
{
    // Every column except the conflict key is set from excluded. When the key is the only column,
    // nothing is left to update, so the statement becomes DO NOTHING.
    EXPECT_EQ(upsertSql("connections", {"id", "label", "is_primary"}, "id"),
              "INSERT INTO connections (id, label, is_primary) VALUES (?, ?, ?) "
              "ON CONFLICT(id) DO UPDATE SET label = excluded.label, "
              "is_primary = excluded.is_primary");
    EXPECT_EQ(upsertSql("t", {"id"}, "id"), "INSERT INTO t (id) VALUES (?) ON CONFLICT(id) DO NOTHING");
}

TEST(ColumnReaders, WrongStorageClassNamesTheColumn)
{
    SQLite::Database db(":memory:", SQLite::OPEN_READWRITE);
    // The aliases become the column names that the error messages quote.
    SQLite::Statement row(db, "SELECT 1.5 AS label, 'x' AS count, NULL AS price, 2 AS flag");
    ASSERT_TRUE(row.executeStep());

    try {
        (void)requireText(row.getColumn(0));
        ADD_FAILURE();
    } catch (const TypeError& error) {
        EXPECT_STREQ(error.what(), "Expected text for column \"label\" but found real");
    }
    try {
        (void)integerOrZero(row.getColumn(1));
        ADD_FAILURE();
    } catch (const TypeError& error) {
        EXPECT_STREQ(error.what(), "Expected integer for column \"count\" but found text");
    }
    // NULL is accepted here, unlike mistyped text: optionalReal gives nullopt and integerOrZero
    // gives 0.
    EXPECT_EQ(optionalReal(row.getColumn(2)), std::nullopt);
    EXPECT_EQ(integerOrZero(row.getColumn(2)), 0);
    // Only the value 1 counts as true, so 2 reads as false.
    EXPECT_FALSE(isOne(row.getColumn(3)));
}

}  // namespace
}  // namespace ferrolin
