/*
 * Checks how LocalDatabase::open reports and cleans up after failures at start. FailingDiskVfs,
 * selected by name, makes SQLite see a full, read-only or normal disk. openFailure turns what open
 * throws into a fault and a message that tests compare. A failed first start leaves no file or
 * journal behind, an existing file with content stays byte for byte, and a write failing on a full
 * disk keeps earlier data.
 */
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "data/local_db/database_schema.h"
#include "data/local_db/local_database.h"
#include "db_test_support.h"
#include "failing_disk_vfs.h"

namespace ferrolin {
namespace {

using Mode = test::FailingDiskVfs::Mode;

// Builds a connected Google account with a fixed creation time; accounts differ only by id and
// label.
AppConnection account(const std::string& id)
{
    return {.id = id,
            .platform = StorePlatform::google,
            .label = "Account " + id,
            .createdAt = DateTime::utc(2026, 3, 1, 9, 0, 0),
            .connected = true,
            .accountIdentifier = std::nullopt,
            .isPrimary = false};
}

std::vector<std::string> accountIds(LocalDatabase& database)
{
    std::vector<std::string> ids;
    for (const AppConnection& connection : database.loadConnections()) {
        ids.push_back(connection.id);
    }
    return ids;
}

// What open() throws, as its fault and text.
struct OpenFailure {
    std::optional<DatabaseFault> fault;
    std::string text;
};

// DatabaseUnavailableError yields its fault and text, any other exception only its text, and a
// successful open an empty text with no fault.
OpenFailure openFailure(LocalDatabase& database)
{
    try {
        database.open();
    } catch (const DatabaseUnavailableError& error) {
        return {error.fault(), error.what()};
    } catch (const std::exception& error) {
        return {std::nullopt, error.what()};
    }
    return {std::nullopt, ""};
}

TEST(LocalDatabaseOpen, FaultAFullDiskAtTheFirstStartLeavesNoEmptyFileBehind)
{
    test::FailingDiskVfs disk;
    test::TempDatabaseFile file;
    disk.setMode(Mode::full);
    LocalDatabase database(file.path(), nullptr, test::FailingDiskVfs::name());

    const OpenFailure failure = openFailure(database);

    EXPECT_EQ(failure.fault, DatabaseFault::diskFull);
    EXPECT_EQ(failure.text, "Database unavailable: database or disk is full");
    // Neither the database file nor its rollback journal is left behind.
    EXPECT_FALSE(std::filesystem::exists(file.path()));
    EXPECT_FALSE(std::filesystem::exists(file.path() + "-journal"));

    // With space again, the next start creates the whole schema.
    disk.setMode(Mode::normal);
    LocalDatabase later(file.path(), nullptr, test::FailingDiskVfs::name());
    later.open();
    EXPECT_EQ(accountIds(later), std::vector<std::string>{});
    // A separate read-only connection confirms the schema version written by the successful open.
    SQLite::Database raw(file.path(), SQLite::OPEN_READONLY);
    EXPECT_EQ(storedSchemaVersion(raw), kDatabaseSchemaVersion);
}

TEST(LocalDatabaseOpen, FaultAnEmptyFileLeftByAnEarlierFailureIsRemovedWhenTheOpenFailsAgain)
{
    test::FailingDiskVfs disk;
    test::TempDatabaseFile file;
    // Creates an empty file, as an earlier failed start might have left.
    std::ofstream(file.path()).close();
    disk.setMode(Mode::full);
    LocalDatabase database(file.path(), nullptr, test::FailingDiskVfs::name());

    EXPECT_EQ(openFailure(database).fault, DatabaseFault::diskFull);
    EXPECT_FALSE(std::filesystem::exists(file.path()));
}

// Every way the file can be unusable at start names its fault, and a file with content is
// never removed.
TEST(LocalDatabaseOpen, FaultsAtOpenAreNamedAndAStoredFileIsKept)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> arrange;  // before the disk turns
        Mode disk;
        DatabaseFault fault;
        bool fileRemains;
    };
    // Creates a real database holding one account, opened without the failing disk.
    const auto stored = [](const std::string& path) {
        LocalDatabase database(path);
        database.upsertConnection(account("kept"));
    };
    const std::vector<Case> cases{
        {"no space for a new file", [](const std::string&) {}, Mode::full, DatabaseFault::diskFull, false},
        {"a read-only folder", [](const std::string&) {}, Mode::readOnly, DatabaseFault::notWritable, false},
        {"a read-only file", stored, Mode::readOnly, DatabaseFault::notWritable, true},
        {"a file that is not a database",
         [](const std::string& path) { std::ofstream(path) << std::string(4096, 'x'); }, Mode::normal,
         DatabaseFault::unreadable, true},
        {"a file of a later version",
         [stored](const std::string& path) {
             stored(path);
             // A user_version of 99 reads as a file from a later version.
             SQLite::Database(path, SQLite::OPEN_READWRITE).exec("PRAGMA user_version = 99");
         },
         Mode::normal, DatabaseFault::newerVersion, true},
        {"an older file on a full disk",
         [stored](const std::string& path) {
             stored(path);
             // An older stored version on a full disk reports diskFull and leaves the file as it
             // was.
             SQLite::Database(path, SQLite::OPEN_READWRITE).exec("PRAGMA user_version = 10");
         },
         Mode::full, DatabaseFault::diskFull, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh disk and file so cases cannot affect each other.
        test::FailingDiskVfs disk;
        test::TempDatabaseFile file;
        c.arrange(file.path());
        // Bytes captured before the disk mode changes, to show the failed open altered nothing.
        const std::string before = file.bytes();
        disk.setMode(c.disk);
        LocalDatabase database(file.path(), nullptr, test::FailingDiskVfs::name());

        EXPECT_EQ(openFailure(database).fault, c.fault);
        EXPECT_EQ(std::filesystem::exists(file.path()), c.fileRemains);
        EXPECT_EQ(file.bytes(), before);
    }
}

TEST(LocalDatabaseOpen, AFailedWriteOnAFullDiskKeepsWhatWasStored)
{
    test::FailingDiskVfs disk;
    test::TempDatabaseFile file;
    LocalDatabase database(file.path(), nullptr, test::FailingDiskVfs::name());
    // Stores "a" while the disk still has space.
    database.upsertConnection(account("a"));

    disk.setMode(Mode::full);
    try {
        // The two-account batch fails with SQLITE_FULL and stores neither "b" nor "c".
        database.upsertConnections({account("b"), account("c")});
        ADD_FAILURE() << "the write succeeded on a full disk";
    } catch (const SQLite::Exception& error) {
        EXPECT_EQ(error.getErrorCode(), SQLITE_FULL);
    }
    EXPECT_EQ(accountIds(database), std::vector<std::string>{"a"});

    disk.setMode(Mode::normal);
    // Once space returns, the same database object writes again.
    database.upsertConnection(account("b"));
    EXPECT_EQ(accountIds(database), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace ferrolin
