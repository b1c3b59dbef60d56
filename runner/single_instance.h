#pragma once

#include <QObject>
#include <QString>
#include <exception>
#include <optional>
#include <string>

#include "utils/localization_keys.h"

class QLocalServer;

namespace ferrolin {

// Keeps one copy of the program per data folder, so that two never write over each other's
// database. The first copy holds an operating-system lock on a file in the folder for as long as
// it runs and listens on a local channel beside it; a later copy finds the lock held, asks the
// first over the channel to bring its window forward, and stops. The kernel lets go of the lock
// when its owner ends, however it ends, so a lock is never taken from a copy that still runs and
// never outlives one that was killed: no process id, host name or age is guessed at.
//
// Whether this copy owns the database rests on the lock alone. A copy that cannot take it, or
// finds it held by a copy that does not answer, does not start: it tells the user why instead.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        first,           // this copy holds the lock and answers later ones
        alreadyRunning,  // another running copy holds it
        unavailable,     // the lock could not be taken (lockFault() says why)
    };

    // Why the lock could not be taken.
    enum class LockFault {
        none,
        diskFull,     // no room for the lock file
        notWritable,  // the folder or the lock file may not be written
        other,
    };

    // How this copy's start ends.
    enum class Start {
        here,                // this copy holds the lock: it opens the database
        handedOver,          // the copy that holds it answered and comes forward
        holderNotAnswering,  // a running copy holds it but could not be reached
        lockUnavailable,     // the lock could not be taken, so nothing proves that no copy runs
    };

    // The folder must exist.
    explicit SingleInstance(const QString& dataFolder, QObject* parent = nullptr);
    // Stops listening before it lets go of the lock, so that the channel of a copy that takes the
    // lock next is never removed by this one.
    ~SingleInstance() override;

    // Takes the lock; once first, listens for later copies.
    [[nodiscard]] Claim claim();
    // Why the last claim() was unavailable; none after any other claim.
    [[nodiscard]] LockFault lockFault() const { return lockFault_; }
    // The failure start-up shows for the last claim() that was unavailable (a DataFolderLockError
    // with the fault and the system's words for it); null after any other claim.
    [[nodiscard]] std::exception_ptr lockFailure() const;
    // What the window's start-up failure page explains for a start that ends here without the
    // database: the lock's failure, or a DataFolderLockError for a running copy that holds the lock
    // but does not answer; null for a start that opens the database or hands over.
    [[nodiscard]] std::exception_ptr startFailure(Start start) const;
    // From a copy that is not first: asks the running copy to show its window. False when it
    // could not be reached within a short wait (which covers a copy that has just taken the lock
    // and is about to listen).
    bool askRunningCopyToShow();
    // Claims the lock and, when another copy holds it, asks that copy to come forward.
    [[nodiscard]] Start claimOrHandOver();

    // How a start ends, given the claim and, for a lock another copy holds, whether that copy
    // answered: only the holder of the lock starts.
    [[nodiscard]] static Start startOf(Claim claim, bool runningCopyAnswered);
    // What a copy that handed over to the running copy tells the user in a message box; none for
    // every other start: one that starts here, and one that cannot start, which the window's
    // start-up failure page explains (startFailure()).
    [[nodiscard]] static std::optional<LocalizationKeys> startMessage(Start start);
    // The fault behind an errno from opening or locking the lock file.
    [[nodiscard]] static LockFault lockFaultOf(int errorNumber);

    // Where the channel of the copy that holds `dataFolder` listens: a socket file in the folder,
    // or, where the folder's path is too long for a socket's address, a file named by
    // channelName() in a folder of this user's own under /tmp. Both follow from the folder's
    // canonical path alone (never from TMPDIR or another setting of the environment), so every
    // copy on the folder finds the same channel.
    [[nodiscard]] static QString channelPath(const QString& dataFolder);
    // The channel's name outside the data folder: derived from the folder's path only through a
    // hash, so that no text of the path becomes part of a socket name.
    [[nodiscard]] static QString channelName(const QString& dataFolder);

signals:
    // A later copy asked this one to bring its window forward.
    void showRequested();

private:
    void listen();

    QString lockPath_;
    QString channelPath_;
    int lockHandle_ = -1;
    LockFault lockFault_ = LockFault::none;
    std::string lockCause_;
    QLocalServer* server_ = nullptr;
};

}  // namespace ferrolin
