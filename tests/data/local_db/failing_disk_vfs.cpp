#include "failing_disk_vfs.h"

#include <array>
#include <atomic>

#include <sqlite3.h>

namespace ferrolin::test {
namespace {

std::atomic<FailingDiskVfs::Mode> mode{FailingDiskVfs::Mode::normal};

sqlite3_vfs* platformVfs()
{
    static sqlite3_vfs* const platform = sqlite3_vfs_find(nullptr);
    return platform;
}

// The platform's method tables for open files (SQLite's unix VFS has one per kind of file:
// databases, journals, …), each beside a copy whose write fails while the disk is full.
struct MethodPair {
    const sqlite3_io_methods* original = nullptr;
    sqlite3_io_methods failing{};
};
std::array<MethodPair, 8> methodPairs;

const sqlite3_io_methods* originalOf(const sqlite3_file* file)
{
    for (const MethodPair& pair : methodPairs) {
        if (file->pMethods == &pair.failing) {
            return pair.original;
        }
    }
    return file->pMethods;
}

// On a full disk a file cannot grow; a write within its present size reuses space it has.
int failingWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
{
    const sqlite3_io_methods* original = originalOf(file);
    if (mode == FailingDiskVfs::Mode::full) {
        sqlite3_int64 size = 0;
        if (original->xFileSize(file, &size) != SQLITE_OK || offset + amount > size) {
            return SQLITE_FULL;
        }
    }
    return original->xWrite(file, data, amount, offset);
}

void useFailingWrites(sqlite3_file* file)
{
    for (MethodPair& pair : methodPairs) {
        if (pair.original == nullptr) {
            pair.original = file->pMethods;
            pair.failing = *file->pMethods;
            pair.failing.xWrite = &failingWrite;
        }
        if (pair.original == file->pMethods) {
            file->pMethods = &pair.failing;
            return;
        }
    }
}

int openFile(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    if (mode == FailingDiskVfs::Mode::readOnly) {
        flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    }
    const int result = platformVfs()->xOpen(platformVfs(), name, file, flags, outFlags);
    if (result == SQLITE_OK && file->pMethods != nullptr) {
        useFailingWrites(file);
    }
    return result;
}

sqlite3_vfs* failingVfs()
{
    static sqlite3_vfs vfs = [] {
        sqlite3_vfs copy = *platformVfs();
        copy.pNext = nullptr;
        copy.zName = "ferrolin-test-failing-disk";
        copy.xOpen = &openFile;
        return copy;
    }();
    // SQLite keeps the pointer: the registered table is the static one.
    static const bool registered = sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    static_cast<void>(registered);
    return &vfs;
}

}  // namespace

FailingDiskVfs::FailingDiskVfs()
{
    static_cast<void>(failingVfs());
    mode = Mode::normal;
}

FailingDiskVfs::~FailingDiskVfs()
{
    mode = Mode::normal;
}

const char* FailingDiskVfs::name()
{
    return failingVfs()->zName;
}

void FailingDiskVfs::setMode(Mode next)
{
    mode = next;
}

}  // namespace ferrolin::test
