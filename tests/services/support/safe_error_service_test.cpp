/*
 * Checks that SafeErrorService turns raw failure texts and thrown errors into one fixed code, its
 * fixed message and, where the text yields one, a project number. sanitizeText works on a text
 * alone. sanitize takes an exception_ptr or a std::exception; the cases here require the same code
 * from both. Local database faults are sorted by SQLite's result code or by the start-up
 * DatabaseFault, and keychain errors have a code of their own. Every other error is sorted by its
 * text. Anything that matches nothing becomes store_sync_failed.
 */
#include "services/support/safe_error_service.h"

#include <map>
#include <string>
#include <vector>

#include <SQLiteCpp/Exception.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "data/local_db/database_unavailable_error.h"
#include "foundation/errors.h"
#include "services/apple/apple_api_exception.h"
#include "services/apple/apple_timeout_exception.h"
#include "services/http/http_error.h"
#include "services/security/seed_vault.h"

namespace ferrolin {
namespace {

using Details = std::map<std::string, std::string>;

// The order of the cases fixes which code wins when a text fits several. "Timeout and HTTP 429
// together" must be a timeout, so timeouts are checked before rate limits. "HTTP 403 over a
// connection" must be authorization_failed, not network_unavailable. The disabled-API text that
// also holds HTTP 403 must stay google_play_api_disabled.
TEST(SafeErrorService, SanitizeChoosesTheFirstMatchingCode)
{
    // One input text with the code and the details it must produce.
    struct Case {
        std::string text;
        std::string code;
        // Only the disabled-API text that names a project carries details, the project number read
        // from it. Every other case expects an empty map.
        Details details;
    };
    // The last three cases hold a status's digits inside a larger number: 6450401234 contains 401
    // and 1429.0 contains 429. Neither may count as a status. "status 403." must count, because
    // punctuation ends the number there.
    const std::vector<Case> cases{
        {"Google Play Android Developer API has not been used in project 123456 before or it is disabled. Enable it "
         "by visiting "
         "https://console.developers.google.com/apis/api/androidpublisher.googleapis.com/overview?project=123456",
         "google_play_api_disabled",
         {{"project_number", "123456"}}},
        {"PERMISSION_DENIED: androidpublisher.googleapis.com is DISABLED for this consumer (HTTP 403)",
         "google_play_api_disabled",
         {}},
        {"androidpublisher.googleapis.com answered HTTP 429", "rate_limited", {}},
        {"Request timed out while sending to https://androidpublisher.googleapis.com", "timeout", {}},
        {"Connection timed out", "timeout", {}},
        {"Timeout while fetching /v1/apps after 45s", "timeout", {}},
        {"Timeout and HTTP 429 together", "timeout", {}},
        {"Failed to fetch /v1/apps (HTTP 429). {}", "rate_limited", {}},
        {"Store Rate Limit hit", "rate_limited", {}},
        {"Failed to fetch /v1/apps (HTTP 401). {}", "authorization_failed", {}},
        {"HTTP 403 over a connection", "authorization_failed", {}},
        {"UNAUTHORIZED", "authorization_failed", {}},
        {"Forbidden resource", "authorization_failed", {}},
        {"SocketException: failed host lookup", "network_unavailable", {}},
        {"Network error for https://x: reset", "network_unavailable", {}},
        {"Could not open a connection to https://x: refused", "network_unavailable", {}},
        {"Failed to fetch /v1/apps (HTTP 500). {}", "store_sync_failed", {}},
        {"", "store_sync_failed", {}},
        // Ids and prices that hold a status's digits are not statuses.
        {"In-app purchase: price schedule not found for IAP 6450401234", "store_sync_failed", {}},
        {"Could not find price point for JPN with price 1429.0 in static data", "store_sync_failed", {}},
        {"status 403.", "authorization_failed", {}},
    };
    // Each code maps to exactly one message. If a case names an unknown code, at() throws and that
    // case fails rather than passing silently.
    const std::map<std::string, std::string> messages{
        {"google_play_api_disabled", "Google Play Android Developer API is disabled for the Google Cloud project."},
        {"timeout", "Request timed out."},
        {"rate_limited", "Store rate limit reached."},
        {"authorization_failed", "Store authorization failed."},
        {"network_unavailable", "Store connection is unavailable."},
        {"store_sync_failed", "Store sync could not be completed."},
    };
    for (const Case& c : cases) {
        // Puts the input text into any failure report, so the failing one of the many cases can be
        // seen.
        SCOPED_TRACE(c.text);
        // Compares the whole SafeError, so a wrong message or stray details fail the case as
        // surely as a wrong code.
        EXPECT_EQ(SafeErrorService::sanitizeText(c.text),
                  (SafeError{.code = c.code, .message = messages.at(c.code), .details = c.details}));
    }
}

// A write that found no room used to read as a failed store sync, which sends the user to the
// wrong place.
TEST(SafeErrorServiceFault, AFullDiskIsToldAsSuch)
{
    // The second text also holds "HTTP 500", which alone gives store_sync_failed in the test
    // above. The disk-full reading must win over it.
    for (const std::string text : {"database or disk is full", "SQLite error 13: Database or disk is full (HTTP 500)",
                                   "Could not write /data/ferrolin.db: No space left on device"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(SafeErrorService::sanitizeText(text),
                  (SafeError{.code = "disk_full", .message = "The disk is full.", .details = {}}));
    }
}

// A read of the local history that SQLite refused used to tell the user the store had failed.
TEST(SafeErrorServiceFault, ALocalDatabaseFailureIsNotTheStores)
{
    // By text alone, even "database is locked" is only local_data_unavailable. The next test gets
    // local_data_locked only when a result code or DatabaseFault is given.
    for (const std::string text : {"database is locked", "database disk image is malformed",
                                   "unable to open database file", "disk I/O error", "no such table: audit_logs"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(SafeErrorService::sanitizeText(text).code, "local_data_unavailable");
    }
}

// A failure of the database on this computer is told by its cause, as the start-up tells it: the
// user frees space, lets the folder be written or closes whatever holds the file. The cause is
// read from SQLite's result code (extended codes by their primary one), the same at start-up and
// later; the text alone would tell a locked database from a read-only one only by its English.
TEST(SafeErrorServiceFault, ALocalDatabaseFailureNamesItsCause)
{
    // A named failure, carried as an exception_ptr so that both overloads of sanitize can be fed
    // from it.
    struct Case {
        const char* name;
        std::exception_ptr failure;
        std::string code;
    };
    // The words are the same for every code, so only the result code can decide the answer.
    const auto sqlite = [](int code) { return std::make_exception_ptr(SQLite::Exception("any words", code)); };
    // Stands for a failure found at start-up, named by its DatabaseFault.
    const auto unavailable
        = [](DatabaseFault fault) { return std::make_exception_ptr(DatabaseUnavailableError(fault, "any words")); };
    // The extended codes fall with their primary code: READONLY_DBMOVED goes to read-only,
    // BUSY_TIMEOUT to locked, IOERR_WRITE to unavailable. CANTOPEN and PERM are also told as
    // read-only.
    const std::vector<Case> cases{
        {"full", sqlite(SQLITE_FULL), "disk_full"},
        {"read-only", sqlite(SQLITE_READONLY), "local_data_read_only"},
        {"read-only: the file moved", sqlite(SQLITE_READONLY_DBMOVED), "local_data_read_only"},
        {"cannot open", sqlite(SQLITE_CANTOPEN), "local_data_read_only"},
        {"no permission", sqlite(SQLITE_PERM), "local_data_read_only"},
        {"busy", sqlite(SQLITE_BUSY), "local_data_locked"},
        {"busy past the time-out", sqlite(SQLITE_BUSY_TIMEOUT), "local_data_locked"},
        {"locked", sqlite(SQLITE_LOCKED), "local_data_locked"},
        {"damaged", sqlite(SQLITE_CORRUPT), "local_data_unavailable"},
        {"not a database", sqlite(SQLITE_NOTADB), "local_data_unavailable"},
        {"input and output", sqlite(SQLITE_IOERR), "local_data_unavailable"},
        {"a failed write", sqlite(SQLITE_IOERR_WRITE), "local_data_unavailable"},
        {"a statement error", sqlite(SQLITE_ERROR), "local_data_unavailable"},
        {"start-up: full", unavailable(DatabaseFault::diskFull), "disk_full"},
        {"start-up: not writable", unavailable(DatabaseFault::notWritable), "local_data_read_only"},
        {"start-up: locked", unavailable(DatabaseFault::locked), "local_data_locked"},
        {"start-up: damaged", unavailable(DatabaseFault::unreadable), "local_data_unavailable"},
        {"start-up: a later version", unavailable(DatabaseFault::newerVersion), "local_data_unavailable"},
        {"start-up: another fault", unavailable(DatabaseFault::other), "local_data_unavailable"},
        // Not the database's: read by its text as before.
        {"a store's time-out", std::make_exception_ptr(StateError("Request timed out")), "timeout"},
    };
    // Each failure is sorted twice, once as an exception_ptr and once as the std::exception caught
    // from rethrowing it. Both routes must give the same code.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SafeErrorService::sanitize(c.failure).code, c.code);
        try {
            std::rethrow_exception(c.failure);
        } catch (const std::exception& error) {
            EXPECT_EQ(SafeErrorService::sanitize(error).code, c.code);
        }
    }
}

// An account saved where no system keychain answers used to read as a failed store sync.
TEST(SafeErrorServiceFault, AMissingOrLockedKeychainIsToldAsSuch)
{
    // One result for all three keychain failures below: same code, same message, no details.
    const SafeError keychain{
        .code = "keychain_unavailable", .message = "The system keychain is unavailable.", .details = {}};
    EXPECT_EQ(SafeErrorService::sanitize(KeychainError(KeychainError::Kind::unavailable, "the Secret Service", "")),
              keychain);
    // The "denied" detail of a failed call does not reach the result. It stays the one generic
    // keychain error.
    EXPECT_EQ(SafeErrorService::sanitize(KeychainError(KeychainError::Kind::failed, "the Secret Service", "denied")),
              keychain);
    // Its time-out is not the store's.
    EXPECT_EQ(SafeErrorService::sanitize(KeychainTimeoutError("the Secret Service", std::chrono::seconds(10))),
              keychain);
}

// These typed errors are sorted by their text form. The timeout words and the "(HTTP 403)" in the
// message decide the code.
TEST(SafeErrorService, SanitizeReadsTheTextFormOfErrors)
{
    EXPECT_EQ(SafeErrorService::sanitize(AppleTimeoutException("fetching", "/v1/apps", std::chrono::seconds(45))).code,
              "timeout");
    EXPECT_EQ(
        SafeErrorService::sanitize(AppleApiException("Failed to POST /v1/x (HTTP 403). ", "u", "/v1/x", 403, "", {}))
            .code,
        "authorization_failed");
    EXPECT_EQ(
        SafeErrorService::sanitize(std::make_exception_ptr(HttpError::timedOut("https://x", std::chrono::seconds(1))))
            .code,
        "timeout");
    // An empty exception_ptr, and an int that is not a std::exception, both fall back to
    // store_sync_failed rather than throwing.
    EXPECT_EQ(SafeErrorService::sanitize(std::exception_ptr()).code, "store_sync_failed");
    EXPECT_EQ(SafeErrorService::sanitize(std::make_exception_ptr(42)).code, "store_sync_failed");
}

// Error texts quote outside answers: a long run of blanks or digits once overflowed the stack.
TEST(SafeErrorServiceFault, LongRunsInTheProjectNumberAreRead)
{
    // The word here is "Project" with a capital P, and the number after it is still read.
    const std::string disabled = "androidpublisher.googleapis.com has not been used in Project";
    // A 100,000-digit number must come back whole in the details, not cut short.
    const std::string digits(100'000, '4');
    struct Case {
        std::string name;
        std::string text;
        Details details;
    };
    // A megabyte of blanks between the word and 123456 must be skipped. A run of tabs ending in
    // "x" keeps the disabled-API code but gives no project number.
    const std::vector<Case> cases{
        {"a megabyte of blanks",
         disabled + std::string(1'000'000, ' ') + "123456 before",
         {{"project_number", "123456"}}},
        {"100,000 digits", disabled + " " + digits, {{"project_number", digits}}},
        {"a project without a number", disabled + std::string(1'000'000, '\t') + "x", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SafeError error = SafeErrorService::sanitizeText(c.text);
        // The code does not depend on whether a number was found.
        EXPECT_EQ(error.code, "google_play_api_disabled");
        EXPECT_EQ(error.details, c.details);
    }
}

}  // namespace
}  // namespace ferrolin
