#include "runner/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include "foundation/log.h"

namespace ferrolin {

namespace {

constexpr int kAnswerTimeoutMilliseconds = 2000;

}  // namespace

SingleInstance::SingleInstance(const QString& dataFolder, QObject* parent)
    : QObject(parent)
    , channelName_(channelName(dataFolder))
    , lock_(QDir(dataFolder).filePath(QStringLiteral("ferrolin.lock")))
{
    // The lock lasts as long as the copy runs, so its age says nothing; whether its owner still
    // runs (Qt checks the process id, host and program name) is what makes it stale.
    lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::channelName(const QString& dataFolder)
{
    const QByteArray path = QDir(dataFolder).absolutePath().toUtf8();
    const QByteArray digest = QCryptographicHash::hash(path, QCryptographicHash::Sha256).toHex().left(32);
    return QStringLiteral("ferrolin-") + QString::fromLatin1(digest);
}

SingleInstance::Claim SingleInstance::claim()
{
    if (lock_.isLocked()) {
        return Claim::first;
    }
    if (lock_.tryLock(0)) {
        listen();
        return Claim::first;
    }
    if (lock_.error() == QLockFile::LockFailedError) {
        return Claim::alreadyRunning;
    }
    logWarning("Main", "Cannot write the lock of the data folder; a second copy would not be refused");
    return Claim::unavailable;
}

void SingleInstance::listen()
{
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            // A connection is the whole request: nothing it sends is read.
            socket->disconnectFromServer();
            socket->deleteLater();
            emit showRequested();
        }
    });
    if (server_->listen(channelName_)) {
        return;
    }
    // The lock is ours, so a channel of the same name is left over from a copy that was killed.
    QLocalServer::removeServer(channelName_);
    if (!server_->listen(channelName_)) {
        logWarning("Main", "Cannot listen for later copies: " + server_->errorString().toStdString());
    }
}

bool SingleInstance::startsHere(Claim claim, bool runningCopyAnswered)
{
    return claim != Claim::alreadyRunning || !runningCopyAnswered;
}

bool SingleInstance::claimOrHandOver()
{
    const Claim claimed = claim();
    if (claimed != Claim::alreadyRunning) {
        return true;
    }
    if (askRunningCopyToShow()) {
        return false;
    }
    logWarning("Main", "The data folder's lock is held but no running copy answered; starting anyway");
    return startsHere(claimed, false);
}

bool SingleInstance::askRunningCopyToShow()
{
    QLocalSocket socket;
    socket.connectToServer(channelName_);
    if (!socket.waitForConnected(kAnswerTimeoutMilliseconds)) {
        return false;
    }
    socket.disconnectFromServer();
    return true;
}

}  // namespace ferrolin
