#include "runner/single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <string>

#include "app/data_folder_lock_error.h"
#include "foundation/log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrolin {

namespace {

constexpr int kAnswerTimeoutMilliseconds = 2000;
constexpr unsigned long kConnectRetryMilliseconds = 50;
// A socket's address holds 104 bytes on macOS and 108 on Linux, its final NUL included.
constexpr qsizetype kMaxChannelPathBytes = 103;

const QString kLockFileName = QStringLiteral("ferrolin.lock");
const QString kChannelFileName = QStringLiteral("ferrolin.socket");

std::string errorText(int errorNumber)
{
    return std::strerror(errorNumber);
}

// Where channels go whose folder's path is too long: a fixed place rather than TMPDIR, which two
// copies of the same user may see differently.
QString privateFolderPath()
{
    return QStringLiteral("/tmp/ferrolin-") + QString::number(::getuid());
}

// /tmp is shared, so the folder is used only when it is a real folder (not a link) of this user's
// that no one else may enter; anyone else could have put it there first.
bool privateFolderIsReady(bool create)
{
    const QByteArray path = QFile::encodeName(privateFolderPath());
    if (create) {
        ::mkdir(path.constData(), 0700);
    }
    struct stat status { };
    return ::lstat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::getuid()
        && (status.st_mode & 0077u) == 0;
}

bool isInPrivateFolder(const QString& channelPath)
{
    return QFileInfo(channelPath).path() == privateFolderPath();
}

// The lock file is opened, never created exclusively and never removed: the lock is the kernel's
// lock on the open file, not the file's existence or content, so nothing has to be written (a
// full disk cannot leave a half-written lock) and a file left by a killed copy is simply locked
// again. Removing it would let a copy that opened the old file and one that created a new file
// both hold "the" lock.
int openLockFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    int handle = -1;
    do {
        handle = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    } while (handle < 0 && errno == EINTR);
    return handle;
}

// 0 when this open file now holds the lock, EWOULDBLOCK when another open file holds it,
// otherwise the error that kept it from being taken.
int lockExclusively(int handle)
{
    int result = 0;
    do {
        result = ::flock(handle, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        return 0;
    }
    const int error = errno;
#if ENOTSUP != EOPNOTSUPP
    const bool unsupported = error == ENOTSUP || error == EOPNOTSUPP;
#else
    const bool unsupported = error == ENOTSUP;
#endif
    if (!unsupported) {
        return error;
    }
    // Some network file systems offer only record locks, which the kernel releases with their
    // owner too.
    struct flock whole { };
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(handle, F_SETLK, &whole) == 0) {
        return 0;
    }
    return errno == EACCES || errno == EAGAIN ? EWOULDBLOCK : errno;
}

}  // namespace

SingleInstance::SingleInstance(const QString& dataFolder, QObject* parent)
    : QObject(parent)
    , lockPath_(QDir(dataFolder).filePath(kLockFileName))
    , channelPath_(channelPath(dataFolder))
{ }

SingleInstance::~SingleInstance()
{
    delete server_;
    if (lockHandle_ >= 0) {
        ::close(lockHandle_);
    }
}

QString SingleInstance::channelPath(const QString& dataFolder)
{
    const QFileInfo folder(dataFolder);
    const QString canonical = folder.canonicalFilePath();
    const QString path = canonical.isEmpty() ? folder.absoluteFilePath() : canonical;
    const QString inFolder = QDir(path).filePath(kChannelFileName);
    if (QFile::encodeName(inFolder).size() <= kMaxChannelPathBytes) {
        return inFolder;
    }
    return QDir(privateFolderPath()).filePath(channelName(path));
}

QString SingleInstance::channelName(const QString& dataFolder)
{
    const QByteArray path = QDir(dataFolder).absolutePath().toUtf8();
    const QByteArray digest = QCryptographicHash::hash(path, QCryptographicHash::Sha256).toHex().left(32);
    return QStringLiteral("ferrolin-") + QString::fromLatin1(digest);
}

SingleInstance::LockFault SingleInstance::lockFaultOf(int errorNumber)
{
    switch (errorNumber) {
    case 0:
        return LockFault::none;
    case ENOSPC:
    case EDQUOT:
        return LockFault::diskFull;
    case EACCES:
    case EPERM:
    case EROFS:
        return LockFault::notWritable;
    default:
        return LockFault::other;
    }
}

SingleInstance::Claim SingleInstance::claim()
{
    if (lockHandle_ >= 0) {
        return Claim::first;
    }
    lockFault_ = LockFault::none;
    lockCause_.clear();
    const int handle = openLockFile(lockPath_);
    const int error = handle < 0 ? errno : lockExclusively(handle);
    if (error == 0) {
        lockHandle_ = handle;
        listen();
        return Claim::first;
    }
    if (handle >= 0) {
        ::close(handle);
    }
    if (error == EWOULDBLOCK) {
        return Claim::alreadyRunning;
    }
    lockFault_ = lockFaultOf(error);
    lockCause_ = errorText(error);
    logWarning("Main", "Cannot take the lock of the data folder: " + lockCause_);
    return Claim::unavailable;
}

std::exception_ptr SingleInstance::lockFailure() const
{
    switch (lockFault_) {
    case LockFault::none:
        return nullptr;
    case LockFault::diskFull:
        return std::make_exception_ptr(DataFolderLockError(DataFolderLockFault::diskFull, lockCause_));
    case LockFault::notWritable:
        return std::make_exception_ptr(DataFolderLockError(DataFolderLockFault::notWritable, lockCause_));
    case LockFault::other:
        break;
    }
    return std::make_exception_ptr(DataFolderLockError(DataFolderLockFault::other, lockCause_));
}

std::exception_ptr SingleInstance::startFailure(Start start) const
{
    switch (start) {
    case Start::here:
    case Start::handedOver:
        break;
    case Start::holderNotAnswering:
        return std::make_exception_ptr(DataFolderLockError(DataFolderLockFault::heldByUnansweringCopy,
                                                           "held by a running copy that does not answer"));
    case Start::lockUnavailable:
        return lockFailure();
    }
    return nullptr;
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
    if (isInPrivateFolder(channelPath_) && !privateFolderIsReady(true)) {
        logWarning("Main", "Cannot listen for later copies: " + privateFolderPath().toStdString() + " is not private");
        return;
    }
    if (server_->listen(channelPath_)) {
        return;
    }
    // The lock is ours, so a channel at this path is left over from a copy that was killed.
    QLocalServer::removeServer(channelPath_);
    if (!server_->listen(channelPath_)) {
        logWarning("Main", "Cannot listen for later copies: " + server_->errorString().toStdString());
    }
}

bool SingleInstance::askRunningCopyToShow()
{
    if (isInPrivateFolder(channelPath_) && !privateFolderIsReady(false)) {
        return false;
    }
    const QDeadlineTimer deadline(kAnswerTimeoutMilliseconds);
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(channelPath_);
        if (socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) {
            socket.disconnectFromServer();
            return true;
        }
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(kConnectRetryMilliseconds);
    }
}

SingleInstance::Start SingleInstance::startOf(Claim claim, bool runningCopyAnswered)
{
    switch (claim) {
    case Claim::first:
        return Start::here;
    case Claim::alreadyRunning:
        return runningCopyAnswered ? Start::handedOver : Start::holderNotAnswering;
    case Claim::unavailable:
        break;
    }
    return Start::lockUnavailable;
}

SingleInstance::Start SingleInstance::claimOrHandOver()
{
    const Claim claimed = claim();
    const bool answered = claimed == Claim::alreadyRunning && askRunningCopyToShow();
    const Start start = startOf(claimed, answered);
    if (start == Start::holderNotAnswering) {
        logWarning("Main", "The data folder's lock is held by a running copy that does not answer; not starting");
    }
    return start;
}

std::optional<LocalizationKeys> SingleInstance::startMessage(Start start)
{
    switch (start) {
    case Start::here:
    case Start::holderNotAnswering:
    case Start::lockUnavailable:
        break;
    case Start::handedOver:
        return LocalizationKeys::appAlreadyRunning;
    }
    return std::nullopt;
}

}  // namespace ferrolin
