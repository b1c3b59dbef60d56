#pragma once

namespace ferrolin::test {

// An SQLite VFS over the platform's own that makes the disk behave as a full or read-only one
// would, without needing such a disk (tests may run as a user that every folder lets write).
// While `full`, files are still created but none can grow: a write past a file's end fails with
// SQLITE_FULL, as on a disk without free space. While `readOnly`, files open for reading only and
// a missing one cannot be created. Registered on first use; one instance at a time, which sets the mode for every
// connection opened through the VFS.
class FailingDiskVfs {
public:
    enum class Mode { normal, full, readOnly };

    FailingDiskVfs();
    ~FailingDiskVfs();
    FailingDiskVfs(const FailingDiskVfs&) = delete;
    FailingDiskVfs& operator=(const FailingDiskVfs&) = delete;

    // The name to open a database through.
    [[nodiscard]] static const char* name();
    void setMode(Mode mode);
};

}  // namespace ferrolin::test
