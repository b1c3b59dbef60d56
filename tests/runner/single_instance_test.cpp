#include "runner/single_instance.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <vector>

#include <gtest/gtest.h>

#include "runner/binary_messenger.h"
#include "runner/main_window.h"

namespace ferrolin {
namespace {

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
    QFile stale(QDir(folder.path()).filePath(QStringLiteral("ferrolin.lock")));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(QByteArray::number(endedProcessId()) + '\n' + QCoreApplication::applicationName().toUtf8() + '\n'
                + QSysInfo::machineHostName().toUtf8() + '\n');
    stale.close();
    // The killed copy's channel is still there too.
    QFile leftChannel(QDir(QDir::tempPath()).filePath(SingleInstance::channelName(folder.path())));
    ASSERT_TRUE(leftChannel.open(QIODevice::WriteOnly));
    leftChannel.close();

    SingleInstance restarted(folder.path());
    ASSERT_EQ(restarted.claim(), SingleInstance::Claim::first);
    QSignalSpy requests(&restarted, &SingleInstance::showRequested);
    SingleInstance later(folder.path());
    EXPECT_EQ(later.claim(), SingleInstance::Claim::alreadyRunning);
    EXPECT_TRUE(later.askRunningCopyToShow());
    EXPECT_TRUE(receivedRequest(requests));
}

TEST(SingleInstance, OnlyAnAnsweringCopyKeepsThisOneFromStarting)
{
    struct Case {
        SingleInstance::Claim claim;
        bool answered;
        bool startsHere;
    };
    const std::vector<Case> cases{
        {SingleInstance::Claim::first, false, true},
        {SingleInstance::Claim::unavailable, false, true},
        {SingleInstance::Claim::alreadyRunning, true, false},
        {SingleInstance::Claim::alreadyRunning, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.claim) * 2 + static_cast<int>(c.answered));
        EXPECT_EQ(SingleInstance::startsHere(c.claim, c.answered), c.startsHere);
    }
}

TEST(SingleInstance, FaultAHeldLockThatNoCopyAnswersForDoesNotStopTheStart)
{
    // The lock is held (by this process, so it is not stale) but nothing listens on the channel,
    // as when a killed copy's lock cannot be taken over on a full disk.
    QTemporaryDir folder;
    QLockFile held(QDir(folder.path()).filePath(QStringLiteral("ferrolin.lock")));
    ASSERT_TRUE(held.tryLock(0));

    SingleInstance second(folder.path());
    EXPECT_TRUE(second.claimOrHandOver());

    // A copy that answers still keeps a later one from starting.
    held.unlock();
    SingleInstance first(folder.path());
    ASSERT_EQ(first.claim(), SingleInstance::Claim::first);
    SingleInstance later(folder.path());
    EXPECT_FALSE(later.claimOrHandOver());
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
