#pragma once

#include <string>

#include "foundation/errors.h"

namespace ferrolin {

// Why the lock of the data folder could not be taken, as far as the user can act on it.
enum class DataFolderLockFault {
    diskFull,     // no room for the lock file
    notWritable,  // the folder or the lock file may not be written
    // a running copy holds the lock but did not answer, so its window cannot be brought forward
    heldByUnansweringCopy,
    other,
};

// This copy could not take the lock that keeps one running copy per data folder, so nothing proves
// that no other copy uses the data: it does not open the database. The text reads
// "Data folder lock unavailable: " and the cause as the system words it.
class DataFolderLockError : public Error {
public:
    DataFolderLockError(DataFolderLockFault fault, const std::string& cause)
        : Error(cause, "Data folder lock unavailable: " + cause)
        , fault_(fault)
    { }

    [[nodiscard]] DataFolderLockFault fault() const noexcept { return fault_; }

private:
    DataFolderLockFault fault_;
};

}  // namespace ferrolin
