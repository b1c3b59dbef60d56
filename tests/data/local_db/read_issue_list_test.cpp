/*
 * Tests that ReadIssueList keeps each distinct table, record id and code triple once, in the place
 * it was first recorded, and writes one "LocalDatabase" log message per new issue. The list holds
 * at most one hundred issues, dropping the oldest first. An absent record id is stored as
 * "unknown".
 */
#include "data/local_db/read_issue_list.h"

#include <string>

#include <gtest/gtest.h>

#include "foundation/log.h"

namespace ferrolin {
namespace {

TEST(ReadIssueList, SameIssueIsListedOnceInItsFirstPlace)
{
    ScopedLogCapture capture;
    ReadIssueList list;

    list.record("pricing_drafts", "d1", "invalid_record");
    list.record("pricing_drafts", "d2", "invalid_record");
    // This exact repeat of the first call is dropped. The next two calls differ only in code or in
    // table, so each one counts as a new issue.
    list.record("pricing_drafts", "d1", "invalid_record");
    list.record("pricing_drafts", "d1", "unsupported_schema");
    list.record("automation_runs", "d1", "invalid_record");
    // With no record id, the issue is listed with "unknown" in its place.
    list.record("automation_runs", std::nullopt, "invalid_record");

    EXPECT_EQ(list.issues(),
              (std::vector<DatabaseRecordIssue>{
                  {"pricing_drafts", "d1", "invalid_record"},
                  {"pricing_drafts", "d2", "invalid_record"},
                  {"pricing_drafts", "d1", "unsupported_schema"},
                  {"automation_runs", "d1", "invalid_record"},
                  {"automation_runs", "unknown", "invalid_record"},
              }));
    // Five distinct issues produce five messages, so the dropped repeat was not logged again.
    EXPECT_EQ(capture.sink().messages("LocalDatabase").size(), 5U);
    EXPECT_EQ(capture.sink().messages("LocalDatabase").front(),
              "Skipped unreadable row d1 of pricing_drafts (invalid_record)");
}

TEST(ReadIssueList, KeepsTheNewestHundred)
{
    ScopedLogCapture capture;
    ReadIssueList list;

    // 101 records pass the cap of 100, so the first one, "1", is pushed out.
    for (int i = 1; i <= 101; ++i) {
        list.record("competitor_price_snapshots", std::to_string(i), "invalid_record");
    }

    ASSERT_EQ(list.issues().size(), 100U);
    EXPECT_EQ(list.issues().front().recordId, "2");
    EXPECT_EQ(list.issues().back().recordId, "101");

    // "1" was evicted, so it counts as new again. It is appended at the back and pushes out "2",
    // which leaves "3" at the front.
    list.record("competitor_price_snapshots", "1", "invalid_record");
    EXPECT_EQ(list.issues().size(), 100U);
    EXPECT_EQ(list.issues().front().recordId, "3");
    EXPECT_EQ(list.issues().back().recordId, "1");
}

TEST(DatabaseRecordIssue, TextForm)
{
    // describe names the fields in declaration order.
    EXPECT_EQ(describe(DatabaseRecordIssue{"pricing_drafts", "unknown", "invalid_record"}),
              "DatabaseRecordIssue(table: pricing_drafts, recordId: unknown, code: invalid_record)");
}

}  // namespace
}  // namespace ferrolin
