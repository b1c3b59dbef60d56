#include "runner/single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "app/data_folder_lock_error.h"
#include "app/start_failure_page.h"
#include "runner/binary_messenger.h"
#include "runner/main_window.h"
#include "support/scoped_environment.h"
#include "support/time_scale.h"

#include <sys/stat.h>
#include <unistd.h>

namespace ferrolin {
namespace {

// How long a copy of the program may take to print or end: ten seconds in the plain build.
int processWait()
{
    return static_cast<int>(test::scaledBound(std::chrono::seconds(10)).count());
}

// The id of a process that has ended, as a copy killed before it could unlock leaves behind.
qint64 endedProcessId()
{
    QProcess process;
    process.start(QStringLiteral("true"), {});
    EXPECT_TRUE(process.waitForStarted());
    const qint64 id = process.processId();
    EXPECT_TRUE(process.waitForFinished());
    return id;
}

// Waits (under a deadline) until a later copy's request reached the first.
bool receivedRequest(QSignalSpy& requests)
{
    return !requests.isEmpty() || requests.wait(5000);
}

// What a lock file left by a killed copy of an earlier version holds: its process id, program and
// host.
QByteArray staleLockText()
{
    return QByteArray::number(endedProcessId()) + '\n' + QCoreApplication::applicationName().toUtf8() + '\n'
        + QSysInfo::machineHostName().toUtf8() + '\n';
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// The copy of the program that runs in a process of its own (tests/support/single_instance_copy).
QString copyProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("single_instance_copy"));
}

// Ends a copy that still runs when its test is over.
struct CopyEnder {
    void operator()(QProcess* process) const
    {
        process->kill();
        process->waitForFinished(processWait());
        delete process;
    }
};
using Copy = std::unique_ptr<QProcess, CopyEnder>;

// Starts a copy on `folder` in a process of its own, with its own TMPDIR.
Copy startCopy(const QString& folder, const QString& temporaryFolder)
{
    Copy process(new QProcess);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), temporaryFolder);
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(copyProgram(), {folder});
    return process;
}

// The next line a copy prints, waiting (under a deadline) for it; empty when none comes.
QString nextLine(QProcess& process)
{
    const QDeadlineTimer deadline(processWait());
    while (!process.canReadLine() && !deadline.hasExpired()) {
        if (!process.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            break;
        }
    }
    return QString::fromUtf8(process.readLine()).trimmed();
}

struct Ended {
    QStringList lines;
    int exitCode = -1;
};

// Runs a copy that is expected not to start to its end.
Ended runCopyToItsEnd(const QString& folder, const QString& temporaryFolder)
{
    const Copy process = startCopy(folder, temporaryFolder);
    EXPECT_TRUE(process->waitForFinished(processWait()));
    return {QString::fromUtf8(process->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts), process->exitCode()};
}

QString messageKey(LocalizationKeys message)
{
    return QString::fromUtf8(dottedKey(message));
}

TEST(SingleInstance, FaultASecondCopyOnTheSameFolderIsRefusedAndTheFirstComesForward)
{
    QTemporaryDir folder;
    SingleInstance first(folder.path());
    ASSERT_EQ(first.claim(), SingleInstance::Claim::first);
    QSignalSpy requests(&first, &SingleInstance::showRequested);

    SingleInstance second(folder.path());
    EXPECT_EQ(second.claim(), SingleInstance::Claim::alreadyRunning);
    EXPECT_TRUE(second.askRunningCopyToShow());
    EXPECT_TRUE(receivedRequest(requests));

    // A copy on another folder is a copy of its own.
    QTemporaryDir other;
    SingleInstance elsewhere(other.path());
    EXPECT_EQ(elsewhere.claim(), SingleInstance::Claim::first);
}

TEST(SingleInstance, TheLockOfACopyThatNoLongerRunsIsTakenOver)
{
    QTemporaryDir folder;
    writeFile(QDir(folder.path()).filePath(QStringLiteral("ferrolin.lock")), staleLockText());
    // The killed copy's channel is still there too.
    writeFile(SingleInstance::channelPath(folder.path()), {});

    SingleInstance restarted(folder.path());
    ASSERT_EQ(restarted.claim(), SingleInstance::Claim::first);
    QSignalSpy requests(&restarted, &SingleInstance::showRequested);
    SingleInstance later(folder.path());
    EXPECT_EQ(later.claim(), SingleInstance::Claim::alreadyRunning);
    EXPECT_TRUE(later.askRunningCopyToShow());
    EXPECT_TRUE(receivedRequest(requests));
}

TEST(SingleInstance, OnlyTheCopyThatHoldsTheLockStarts)
{
    using Claim = SingleInstance::Claim;
    using Start = SingleInstance::Start;
    struct Case {
        Claim claim;
        bool answered;
        Start start;
    };
    const std::vector<Case> cases{
        {Claim::first, false, Start::here},
        {Claim::alreadyRunning, true, Start::handedOver},
        {Claim::alreadyRunning, false, Start::holderNotAnswering},
        {Claim::unavailable, false, Start::lockUnavailable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.claim) * 2 + static_cast<int>(c.answered));
        EXPECT_EQ(SingleInstance::startOf(c.claim, c.answered), c.start);
    }
}

// A copy that handed over to the running one says so in a message box; a copy that cannot start
// (a running copy that does not answer, a lock that could not be taken) is explained by the
// window's themed start-up failure page instead, with the reason in words and the folder.
TEST(SingleInstance, EveryCopyThatDoesNotStartSaysWhy)
{
    using Start = SingleInstance::Start;
    struct Case {
        Start start;
        std::optional<LocalizationKeys> message;
        std::optional<LocalizationKeys> pageReason;
    };
    const std::vector<Case> cases{
        {Start::here, std::nullopt, std::nullopt},
        {Start::handedOver, LocalizationKeys::appAlreadyRunning, std::nullopt},
        {Start::holderNotAnswering, std::nullopt, LocalizationKeys::appAlreadyRunningNotAnswering},
    };
    QTemporaryDir folder;
    const SingleInstance instance(folder.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.start));
        EXPECT_EQ(SingleInstance::startMessage(c.start), c.message);
        const std::exception_ptr failure = instance.startFailure(c.start);
        EXPECT_EQ(failure != nullptr, c.pageReason.has_value());
        EXPECT_EQ(startFailureReason(failure), c.pageReason);
    }
}

TEST(SingleInstance, ALockThatCannotBeTakenIsToldApartByItsCause)
{
    using Fault = SingleInstance::LockFault;
    struct Case {
        int error;
        Fault fault;
    };
    for (const Case c : {Case{0, Fault::none}, Case{ENOSPC, Fault::diskFull}, Case{EDQUOT, Fault::diskFull},
                         Case{EACCES, Fault::notWritable}, Case{EPERM, Fault::notWritable},
                         Case{EROFS, Fault::notWritable}, Case{EIO, Fault::other}, Case{ENOLCK, Fault::other}}) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(SingleInstance::lockFaultOf(c.error), c.fault);
    }
}

// A lock that cannot be taken ends on the window's start-up failure page, which names the cause
// in words and offers the folder; a copy that holds the lock has no failure to show.
TEST(SingleInstance, FaultALockThatCannotBeTakenGivesThePageItsReason)
{
    QTemporaryDir root;
    // A regular file where the folder should be: the lock file can be opened by no one.
    const QString notAFolder = root.filePath(QStringLiteral("data"));
    ASSERT_TRUE(QFile(notAFolder).open(QIODevice::WriteOnly));
    SingleInstance blocked(notAFolder);
    EXPECT_EQ(blocked.claimOrHandOver(), SingleInstance::Start::lockUnavailable);
    EXPECT_EQ(SingleInstance::startMessage(SingleInstance::Start::lockUnavailable), std::nullopt);
    const std::exception_ptr failure = blocked.lockFailure();
    ASSERT_TRUE(failure);
    EXPECT_EQ(startFailureReason(blocked.startFailure(SingleInstance::Start::lockUnavailable)),
              LocalizationKeys::appStartFailedLock);
    EXPECT_EQ(startFailureReason(failure), LocalizationKeys::appStartFailedLock);
    try {
        std::rethrow_exception(failure);
    } catch (const DataFolderLockError& error) {
        EXPECT_EQ(error.fault(), DataFolderLockFault::other);
        EXPECT_FALSE(error.message().empty()) << "the system's words for the cause go to the report";
    }

    QTemporaryDir folder;
    SingleInstance first(folder.path());
    ASSERT_EQ(first.claim(), SingleInstance::Claim::first);
    EXPECT_EQ(first.lockFailure(), nullptr);
}

TEST(SingleInstance, FaultAHeldLockWhoseCopyDoesNotAnswerKeepsThisCopyFromStarting)
{
    QTemporaryDir folder;
    {
        SingleInstance first(folder.path());
        ASSERT_EQ(first.claim(), SingleInstance::Claim::first);
        // The running copy's channel is gone: nothing can bring it forward.
        ASSERT_TRUE(QFile::remove(SingleInstance::channelPath(folder.path())));

        SingleInstance second(folder.path());
        EXPECT_EQ(second.claimOrHandOver(), SingleInstance::Start::holderNotAnswering);
        EXPECT_EQ(second.lockFault(), SingleInstance::LockFault::none);
        EXPECT_EQ(startFailureReason(second.startFailure(SingleInstance::Start::holderNotAnswering)),
                  LocalizationKeys::appAlreadyRunningNotAnswering);
    }

    // The lock ends with its copy; a copy that answers still keeps a later one from starting.
    SingleInstance first(folder.path());
    ASSERT_EQ(first.claimOrHandOver(), SingleInstance::Start::here);
    SingleInstance later(folder.path());
    EXPECT_EQ(later.claimOrHandOver(), SingleInstance::Start::handedOver);
}

TEST(SingleInstance, TheChannelNameHoldsNothingOfThePath)
{
    const QRegularExpression shape(QStringLiteral("^ferrolin-[0-9a-f]{32}$"));
    for (const QString& path :
         {QStringLiteral("/home/a/.local/share/Ferrolin/Ferrolin"), QStringLiteral("/tmp/x/../../etc; rm -rf ~"),
          QStringLiteral("/tmp/\u00e9t\u00e9 n\u00b0 2")}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(shape.match(SingleInstance::channelName(path)).hasMatch());
    }
    EXPECT_EQ(SingleInstance::channelName(QStringLiteral("/tmp/a")),
              SingleInstance::channelName(QStringLiteral("/tmp/a")));
    EXPECT_NE(SingleInstance::channelName(QStringLiteral("/tmp/a")),
              SingleInstance::channelName(QStringLiteral("/tmp/b")));
}

TEST(SingleInstance, TheChannelFollowsFromTheDataFolderAlone)
{
    QTemporaryDir base;
    const QString folder = QFileInfo(base.path()).canonicalFilePath();
    const QString link = QDir(base.path()).filePath(QStringLiteral("link"));
    ASSERT_TRUE(QDir().mkpath(QDir(folder).filePath(QStringLiteral("data"))));
    ASSERT_TRUE(QFile::link(QDir(folder).filePath(QStringLiteral("data")), link));
    const QString data = QDir(folder).filePath(QStringLiteral("data"));

    EXPECT_EQ(SingleInstance::channelPath(data), QDir(data).filePath(QStringLiteral("ferrolin.socket")));
    // Whatever path a copy is given to the folder, it finds the same channel.
    EXPECT_EQ(SingleInstance::channelPath(link), SingleInstance::channelPath(data));
    // A copy takes its channel with it when it ends.
    {
        SingleInstance copy(link);
        ASSERT_EQ(copy.claim(), SingleInstance::Claim::first);
        EXPECT_TRUE(QFileInfo::exists(SingleInstance::channelPath(data)));
    }
    EXPECT_FALSE(QFileInfo::exists(SingleInstance::channelPath(data)));
    // The temporary folder of the environment plays no part.
    const test::ScopedEnvironmentVariable elsewhere("TMPDIR",
                                                    QDir(folder).filePath(QStringLiteral("elsewhere")).toUtf8());
    EXPECT_EQ(SingleInstance::channelPath(data), QDir(data).filePath(QStringLiteral("ferrolin.socket")));
}

TEST(SingleInstance, AFolderWhosePathIsTooLongForASocketHasItsChannelInAPrivateFolder)
{
    QTemporaryDir base;
    QString deep = QFileInfo(base.path()).canonicalFilePath();
    while (deep.size() <= 110) {
        deep = QDir(deep).filePath(QStringLiteral("a-long-folder-name"));
    }
    ASSERT_TRUE(QDir().mkpath(deep));

    const QString channel = SingleInstance::channelPath(deep);
    const QString privateFolder = QStringLiteral("/tmp/ferrolin-") + QString::number(::getuid());
    EXPECT_EQ(channel, QDir(privateFolder).filePath(SingleInstance::channelName(deep)));
    EXPECT_LE(QFile::encodeName(channel).size(), 103);

    SingleInstance first(deep);
    ASSERT_EQ(first.claim(), SingleInstance::Claim::first);
    QSignalSpy requests(&first, &SingleInstance::showRequested);
    struct stat status { };
    ASSERT_EQ(::lstat(QFile::encodeName(privateFolder).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777u, 0700u);
    SingleInstance second(deep);
    EXPECT_EQ(second.claimOrHandOver(), SingleInstance::Start::handedOver);
    EXPECT_TRUE(receivedRequest(requests));
}

TEST(SingleInstance, FaultCopiesWithDifferentTemporaryFoldersShareOneLockAndOneChannel)
{
    ASSERT_TRUE(QFileInfo(copyProgram()).isExecutable()) << copyProgram().toStdString();
    for (const bool staleLock : {false, true}) {
        SCOPED_TRACE(staleLock ? "a killed copy's lock is left" : "no lock file");
        QTemporaryDir folder;
        QTemporaryDir firstTemporary;
        QTemporaryDir secondTemporary;
        if (staleLock) {
            writeFile(QDir(folder.path()).filePath(QStringLiteral("ferrolin.lock")), staleLockText());
        }

        const Copy first = startCopy(folder.path(), firstTemporary.path());
        ASSERT_EQ(nextLine(*first), QStringLiteral("here"));
        const Ended second = runCopyToItsEnd(folder.path(), secondTemporary.path());
        EXPECT_EQ(second.lines,
                  QStringList({QStringLiteral("handedOver"), messageKey(LocalizationKeys::appAlreadyRunning)}));
        EXPECT_EQ(second.exitCode, 0);
        EXPECT_EQ(nextLine(*first), QStringLiteral("shown"));
        SingleInstance inThisProcess(folder.path());
        EXPECT_EQ(inThisProcess.claim(), SingleInstance::Claim::alreadyRunning);

        // Killed, the first copy lets go of the folder at once.
        first->kill();
        ASSERT_TRUE(first->waitForFinished(processWait()));
        const Copy restarted = startCopy(folder.path(), secondTemporary.path());
        EXPECT_EQ(nextLine(*restarted), QStringLiteral("here"));
    }
}

TEST(SingleInstance, FaultALiveCopyWhoseChannelIsGoneKeepsALaterCopyFromOpeningTheData)
{
    QTemporaryDir folder;
    QTemporaryDir temporary;
    const Copy first = startCopy(folder.path(), temporary.path());
    ASSERT_EQ(nextLine(*first), QStringLiteral("here"));
    ASSERT_TRUE(QFile::remove(SingleInstance::channelPath(folder.path())));

    const Ended second = runCopyToItsEnd(folder.path(), temporary.path());
    EXPECT_EQ(second.lines,
              QStringList(
                  {QStringLiteral("holderNotAnswering"), messageKey(LocalizationKeys::appAlreadyRunningNotAnswering)}));
    EXPECT_EQ(second.exitCode, 1);
    // The first copy still holds the folder.
    SingleInstance inThisProcess(folder.path());
    EXPECT_EQ(inThisProcess.claim(), SingleInstance::Claim::alreadyRunning);
}

// Two copies, each with its own TMPDIR, one after the other on a data folder that is a tiny file
// system with neither a block nor a file left; `staleLock` is what a killed copy left in it before
// it filled up. Runs in a mount namespace of its own (so nothing outside sees the file system), and
// prints nothing where this system does not allow one.
constexpr const char* kFullDiskScript = R"(
folder=$1 copy=$2 stale=$3 first_tmp=$4 second_tmp=$5
mount -t tmpfs -o size=64k,nr_inodes=8 tmpfs "$folder" 2>/dev/null || exit 0
echo mounted
if [ -n "$stale" ]; then printf '%s' "$stale" > "$folder/ferrolin.lock"; fi
cat /dev/zero > "$folder/filler" 2>/dev/null
n=0
while [ $n -lt 100 ] && touch "$folder/f$n" 2>/dev/null; do n=$((n+1)); done
TMPDIR=$first_tmp "$copy" "$folder" > "$first_tmp/out" 2>/dev/null & first=$!
i=0
while [ ! -s "$first_tmp/out" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done
TMPDIR=$second_tmp "$copy" "$folder" > "$second_tmp/out" 2>/dev/null
kill $first 2>/dev/null
wait $first 2>/dev/null
exit 0
)";

QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

TEST(SingleInstance, FaultOnAFullDiskNoMoreThanOneCopyStarts)
{
    struct Case {
        const char* name;
        bool staleLock;
        QStringList first;
        QStringList second;
    };
    const QStringList refusedFull{QStringLiteral("lockUnavailable"),
                                  messageKey(LocalizationKeys::appStartFailedDiskFull)};
    const std::vector<Case> cases{
        // The lock file needs no room to be locked again; the first copy has no room for its
        // channel, so the second cannot reach it and says so.
        {"a killed copy's lock is left",
         true,
         {QStringLiteral("here")},
         {QStringLiteral("holderNotAnswering"), messageKey(LocalizationKeys::appAlreadyRunningNotAnswering)}},
        // No room for a lock file: neither copy can prove that it is alone.
        {"no lock file", false, refusedFull, refusedFull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir base;
        QTemporaryDir firstTemporary;
        QTemporaryDir secondTemporary;
        const QString folder = QDir(base.path()).filePath(QStringLiteral("data"));
        ASSERT_TRUE(QDir().mkpath(folder));
        QProcess shell;
        shell.start(QStringLiteral("unshare"),
                    {QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--mount"),
                     QStringLiteral("sh"), QStringLiteral("-c"), QString::fromUtf8(kFullDiskScript),
                     QStringLiteral("full-disk"), folder, copyProgram(),
                     c.staleLock ? QString::fromUtf8(staleLockText()) : QString(), firstTemporary.path(),
                     secondTemporary.path()});
        if (!shell.waitForStarted()) {
            GTEST_SKIP() << "No unshare here";
        }
        ASSERT_TRUE(shell.waitForFinished(30000));
        if (!shell.readAllStandardOutput().startsWith("mounted")) {
            GTEST_SKIP() << "No mount namespace with a file system of its own here: "
                         << shell.readAllStandardError().toStdString();
        }
        EXPECT_EQ(readLines(QDir(firstTemporary.path()).filePath(QStringLiteral("out"))), c.first);
        EXPECT_EQ(readLines(QDir(secondTemporary.path()).filePath(QStringLiteral("out"))), c.second);
    }
}

TEST(SingleInstance, AMinimisedWindowIsBroughtForward)
{
    BinaryMessenger messenger;
    MainWindow window(messenger);
    window.showMinimized();
    window.bringForward();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());
}

}  // namespace
}  // namespace ferrolin
