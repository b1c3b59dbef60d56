#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ui/design_system/app_theme_data.h"

#include <sys/stat.h>
#include <unistd.h>

namespace ferrolin {
namespace {

constexpr const char* kChildTest = "AppStyleSheetChild.DISABLED_BuildsInAFreshTemporaryFolder";

// The names the chevrons once had in the shared temporary folder, for every colour drawn.
QStringList formerChevronNames()
{
    QStringList names;
    for (const AppBrightness brightness : {AppBrightness::light, AppBrightness::dark}) {
        const AppColorTokens& tokens = tokensFor(brightness);
        for (const QColor& color : {tokens.mutedForeground, tokens.foregroundSubtle}) {
            const QString base = QStringLiteral("ferrolin-chevron-%1").arg(color.name().mid(1));
            names << base + QStringLiteral(".png") << base + QStringLiteral("@2x.png");
        }
    }
    return names;
}

// What lies in the folder apart from the planted names.
QFileInfoList unplantedEntries(const QString& folder)
{
    QFileInfoList entries;
    const QStringList planted = formerChevronNames();
    for (const QFileInfo& entry :
         QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!planted.contains(entry.fileName())) {
            entries << entry;
        }
    }
    return entries;
}

mode_t modeOf(const QString& path)
{
    struct stat status { };
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status.st_mode;
}

// Run by the test below in a process of its own, whose temporary folder is fresh from the start
// and holds a FIFO under each name the chevrons once had there.
TEST(AppStyleSheetChild, DISABLED_BuildsInAFreshTemporaryFolder)
{
    const QString shared = QDir::tempPath();
    for (const AppBrightness brightness : {AppBrightness::light, AppBrightness::dark}) {
        const QString sheet = appStyleSheet(buildAppTheme(brightness));
        const QRegularExpression url(QStringLiteral("url\\(([^)]*)\\)"));
        int images = 0;
        for (const QRegularExpressionMatch& match : url.globalMatch(sheet)) {
            ++images;
            const QFileInfo image(match.captured(1));
            SCOPED_TRACE(image.filePath().toStdString());
            EXPECT_TRUE(S_ISREG(modeOf(image.filePath())));
            const QString folder = image.absolutePath();
            EXPECT_NE(QDir(folder).canonicalPath(), QDir(shared).canonicalPath());
            struct stat status { };
            ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &status), 0);
            EXPECT_TRUE(S_ISDIR(status.st_mode));
            EXPECT_EQ(status.st_mode & 0777, 0700U);
            EXPECT_EQ(status.st_uid, ::getuid());
        }
        EXPECT_GE(images, 2);
        // Drawing a drop-down reads the arrow's image.
        QComboBox select;
        select.setStyleSheet(sheet);
        select.addItem(QStringLiteral("One"));
        select.resize(200, 40);
        EXPECT_FALSE(select.grab().isNull());
    }
    // Nothing under a name of its own in the shared folder: at most the private folder.
    const QFileInfoList entries = unplantedEntries(shared);
    ASSERT_LE(entries.size(), 1);
    for (const QFileInfo& entry : entries) {
        EXPECT_TRUE(entry.isDir() && !entry.isSymLink()) << entry.filePath().toStdString();
        EXPECT_EQ(modeOf(entry.filePath()) & 0777, 0700U);
    }
}

TEST(AppStyleSheet, ChevronsAreNeverReadFromANameInTheSharedTemporaryFolder)
{
    const QTemporaryDir shared;
    ASSERT_TRUE(shared.isValid());
    for (const QString& name : formerChevronNames()) {
        ASSERT_EQ(::mkfifo(QFile::encodeName(QDir(shared.path()).filePath(name)).constData(), 0666), 0);
    }
    // Qt would make its runtime folder in the temporary folder too: it gets one of its own.
    const QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), shared.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=%1").arg(kChildTest)});
    // A FIFO that was opened would block the child until this ends it.
    const bool finished = child.waitForFinished(60'000);
    if (!finished) {
        child.kill();
        child.waitForFinished();
    }
    const std::string output = child.readAll().toStdString();
    ASSERT_TRUE(finished) << output;
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    // The private folder went with the process that made it.
    EXPECT_TRUE(unplantedEntries(shared.path()).isEmpty());
}

}  // namespace
}  // namespace ferrolin
