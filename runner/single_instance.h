#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

namespace ferrolin {

// Keeps one copy of the program per data folder, so that two never write over each other's
// database. The first copy holds a lock file in the folder for as long as it runs and listens on
// a local channel; a later copy finds the lock held, asks the first over the channel to bring its
// window forward, and stops. A lock left by a copy that no longer runs (killed, crashed) is taken
// over.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        first,           // this copy holds the lock and answers later ones
        alreadyRunning,  // another running copy holds it
        unavailable,     // the lock file cannot be written (the folder's own fault shows later)
    };

    // The folder must exist.
    explicit SingleInstance(const QString& dataFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock; once first, listens for later copies.
    [[nodiscard]] Claim claim();
    // From a copy that is not first: asks the running copy to show its window. False when it
    // could not be reached.
    bool askRunningCopyToShow();
    // Whether this copy goes on to start: it does unless the lock is held and the running copy
    // answered. A lock that looks held while no copy answers (one left by a killed copy that
    // cannot be taken over, on a full disk for instance) must not keep the program from starting:
    // its start-up checks then show the folder's own fault.
    [[nodiscard]] static bool startsHere(Claim claim, bool runningCopyAnswered);
    // Claims the lock and, when another copy holds it, asks that copy to come forward; then
    // startsHere() decides.
    [[nodiscard]] bool claimOrHandOver();

    // The channel's name: derived from the folder's path only through a hash, so that no text of
    // the path (or of anything else outside) becomes part of a socket name.
    [[nodiscard]] static QString channelName(const QString& dataFolder);

signals:
    // A later copy asked this one to bring its window forward.
    void showRequested();

private:
    void listen();

    QString channelName_;
    QLockFile lock_;
    QLocalServer* server_ = nullptr;
};

}  // namespace ferrolin
