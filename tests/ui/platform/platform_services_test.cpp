/*
 * Checks the Qt platform services: which links may be launched, the file picker and save dialog,
 * the error a scope gives for a missing service, and the fakes used in other tests. Each dialog
 * test starts a coroutine task, finds the visible QFileDialog with openDialog, and then drives it.
 * It either accepts through answer, or rejects or deletes the dialog. Only after that does it
 * collect the task's result with waitFor. That order matters: the result depends on how the dialog
 * closed, so the dialog has to be handled before the test waits on the task.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include "fakes/fake_platform_services.h"
#include "fakes/task_test_support.h"
#include "foundation/errors.h"
#include "state/app_scope.h"
#include "ui/design_system/screenshot_support.h"
#include "ui/design_system/ui_kit_fixture.h"
#include "ui/platform/qt_platform_services.h"

namespace ferrolin {
namespace {

// The one file dialog open, once the coroutine that opened it has reached its wait.
QFileDialog* openDialog()
{
    // Pending events are processed first, so the scan sees the top-level widgets as they stand
    // after any queued work.
    QApplication::processEvents();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Only a visible dialog counts, so one that an earlier step already closed is skipped.
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) {
            return dialog;
        }
    }
    // Null means no dialog is showing; every caller asserts on it before going on.
    return nullptr;
}

// What a click on the dialog's accept button does: it names the file, then finishes.
void answer(QFileDialog* dialog, const QString& path)
{
    // The path is announced before the dialog finishes, in the same order a real accept uses, so
    // the service has the file by the time the dialog closes.
    emit dialog->fileSelected(path);
    // Calling through QDialog reaches done by the base class's public declaration; because it is
    // virtual, the dialog's own override still runs.
    static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
}

// An unreadable or missing file gives an empty array, so a comparison fails cleanly instead of
// throwing.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(PlatformServices, OnlyWebAndMailLinksAreLaunchable)
{
    // Each pair is a URL and whether it may be launched; the uppercase "HTTP" case shows the
    // scheme is matched without regard to case.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"https://example.com/help", true},
        {"HTTP://example.com", true},
        {"mailto:support@example.com?subject=Support", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"smb://server/share", false},
        {"", false},
        {"not a url at all", false},
    };
    for (const auto& [url, launchable] : cases) {
        // Tags any failure with the URL under test.
        SCOPED_TRACE(url);
        EXPECT_EQ(isLaunchableUrl(url), launchable);
    }
}

TEST(PlatformServices, TheFilePickerAnswersThroughTheDialogsSignalsWhileTheCallerWaits)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("prices.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A known body, so the bytes the picker returns can be compared exactly.
    file.write("Country,Price\nFRA,4.99\n");
    file.close();

    QtFilePicker picker;
    // The extension "csv" becomes the dialog's single name filter "*.csv", as the check below
    // expects.
    QCoro::Task<std::optional<PickedFile>> picking = picker.pickFile({.title = "Import", .extension = "csv"});
    // The call returned to us with the dialog open: no nested event loop holds this test.
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("*.csv")});
    answer(dialog, path);

    // waitFor runs the task to completion now that the dialog has been answered.
    const std::optional<PickedFile> picked = waitFor(std::move(picking));
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->name, "prices.csv");
    EXPECT_EQ(picked->bytes, "Country,Price\nFRA,4.99\n");
    // A file read in full reports a size equal to its byte count and is not flagged as too large.
    EXPECT_EQ(picked->size, picked->bytes.size());
    EXPECT_FALSE(picked->tooLarge);
}

TEST(PlatformServices, TheFilePickerReportsAnOversizedFileWithoutReadingIt)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("big.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 64 bytes against a limit of 16, so the file is over the limit by 48.
    file.write(QByteArray(64, 'x'));
    file.close();

    QtFilePicker picker;
    QCoro::Task<std::optional<PickedFile>> picking = picker.pickFile({.title = "Import", .maxBytes = 16});
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    answer(dialog, path);

    const std::optional<PickedFile> picked = waitFor(std::move(picking));
    ASSERT_TRUE(picked.has_value());
    EXPECT_TRUE(picked->tooLarge);
    // The size still reports the real 64 bytes, although nothing was read.
    EXPECT_EQ(picked->size, 64U);
    EXPECT_TRUE(picked->bytes.empty());
}

TEST(PlatformServices, ACancelledOrVanishedDialogGivesNone)
{
    QtFilePicker picker;
    QCoro::Task<std::optional<PickedFile>> cancelled = picker.pickFile({.title = "Import"});
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // Rejecting is the cancel path: the task ends with no file.
    dialog->reject();
    EXPECT_FALSE(waitFor(std::move(cancelled)).has_value());

    QtSaveFileDialog saver;
    QCoro::Task<std::optional<std::string>> vanished = saver.save({.title = "Export", .suggestedName = "a.csv"});
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // Destroying the dialog without closing it must still end the task with no value rather than
    // leave it waiting.
    delete dialog;
    EXPECT_FALSE(waitFor(std::move(vanished)).has_value());
}

// The file dialog is Qt's own: its words come from Qt's catalogue of the language on screen and
// switch with it, filled in with ours where Qt's has none (a folder's type read "Folder" in
// Hebrew), and its sizes and dates are written in that language too.
TEST(PlatformServices, TheFileDialogSpeaksTheLanguageOnScreen)
{
    test::ShippedTexts texts;
    struct Case {
        const char* locale;
        bool qtTranslated;   // Qt ships a catalogue of the language
        QString folderType;  // Qt's word where it has one, else ours
    };
    const std::vector<Case> cases{
        {"he-IL", true, QStringLiteral("תיקייה")},     {"de-DE", true, QStringLiteral("Verzeichnis")},
        {"ja-JP", true, QStringLiteral("フォルダー")}, {"th-TH", false, QStringLiteral("โฟลเดอร์")},
        {"en-US", false, QStringLiteral("Folder")},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.locale);
        ASSERT_TRUE(texts.setLocale(QString::fromLatin1(entry.locale)));
        const QString lookIn = QCoreApplication::translate("QFileDialog", "Look in:");
        // On failure, the text Qt actually returned is printed.
        EXPECT_EQ(lookIn != QStringLiteral("Look in:"), entry.qtTranslated) << lookIn.toStdString();
        EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms"),
                  entry.folderType);
    }

    // The dialog check below runs in Hebrew only.
    ASSERT_TRUE(texts.setLocale(QStringLiteral("he-IL")));
    QTemporaryDir folder;
    // One folder and one 2048-byte file, so the view has exactly two rows: one for the folder's
    // type and one for the file's size.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("prices")));
    QFile file(folder.filePath(QStringLiteral("a.csv")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(2048, 'x'));
    file.close();
    QtFilePicker picker;
    QCoro::Task<std::optional<PickedFile>> picking = picker.pickFile({.title = "Import"});
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // Points the open dialog at the prepared folder.
    dialog->setDirectory(folder.path());
    // "treeView" is the object name of the detail view inside Qt's own file dialog.
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr);
    // The listing fills in asynchronously, so this waits up to 10000 ms for both entries.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) == 2; }, 10000));
    const QLocale hebrew(QStringLiteral("he-IL"));
    for (int row = 0; row < 2; ++row) {
        const auto text
            = [&](int column) { return view->model()->index(row, column, view->rootIndex()).data().toString(); };
        SCOPED_TRACE(text(0).toStdString());
        // Column 0 holds the entry's name, which is used here to look up the real file on disk.
        const QFileInfo info(QDir(folder.path()).filePath(text(0)));
        // Column 2 is the type, which is only checked for the folder; column 1 is the size, which
        // is only checked for the file.
        if (info.isDir()) {
            EXPECT_EQ(text(2), QStringLiteral("תיקייה"));
        } else {
            EXPECT_EQ(text(1), hebrew.formattedDataSize(2048));
        }
        // Column 3 is the modification date in Hebrew short format, for both rows.
        EXPECT_EQ(text(3), hebrew.toString(info.lastModified(), QLocale::ShortFormat));
    }
    dialog->resize(900, 500);
    // A zero wait lets the resize lay out before the grab.
    QTest::qWait(0);
    EXPECT_TRUE(dialog->grab().save(test::screenshotDirectory().filePath(QStringLiteral("file_dialog_he-IL.png"))));
    // Closing the dialog lets the task end with no file before the test returns.
    dialog->reject();
    EXPECT_FALSE(waitFor(std::move(picking)).has_value());
}

TEST(PlatformServices, TheSaveDialogWritesTheWholeFileWithTheExtension)
{
    QTemporaryDir folder;
    QtSaveFileDialog saver;
    QCoro::Task<std::optional<std::string>> saving = saver.save(
        {.title = "Export", .suggestedName = "price_changes.csv", .extension = "csv", .bytes = "a,b\n1,2\n"});
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // The chosen name has no extension; the saver adds ".csv", giving "changes.csv".
    answer(dialog, folder.filePath(QStringLiteral("changes")));

    const std::optional<std::string> saved = waitFor(std::move(saving));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(QString::fromStdString(*saved), folder.filePath(QStringLiteral("changes.csv")));
    EXPECT_EQ(fileBytes(QString::fromStdString(*saved)), QByteArray("a,b\n1,2\n"));
}

TEST(PlatformServices, ASaveThatCannotBeWrittenFailsAndLeavesNoFile)
{
    QTemporaryDir folder;
    // The parent folder is never created, so the write cannot succeed.
    const QString target = folder.filePath(QStringLiteral("missing-folder/changes.csv"));
    QtSaveFileDialog saver;
    QCoro::Task<std::optional<std::string>> saving = saver.save({.title = "Export", .bytes = "a,b\n"});
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    answer(dialog, target);

    // The failure surfaces as an Exception from waitFor, and the absence check that follows
    // confirms no partial file is left.
    EXPECT_THROW(waitFor(std::move(saving)), Exception);
    EXPECT_FALSE(QFile::exists(target));
}

TEST(PlatformServices, AScopeWithoutAPlatformServiceNamesItWhenFirstRead)
{
    // A default scope is given no platform services, so every provider read below should throw.
    AppScope scope;
    const std::vector<std::pair<std::function<void()>, std::string>> reads = {
        {[&] { (void)scope.clipboardProvider(); }, "clipboard"},
        {[&] { (void)scope.urlOpenerProvider(); }, "URL opener"},
        {[&] { (void)scope.filePickerProvider(); }, "file picker"},
        {[&] { (void)scope.saveFileDialogProvider(); }, "save file dialog"},
        {[&] { (void)scope.preferencesStoreProvider(); }, "preferences store"},
    };
    for (const auto& [read, name] : reads) {
        SCOPED_TRACE(name);
        try {
            read();
            // Reached only if the read returned normally.
            ADD_FAILURE() << "no failure";
        } catch (const StateError& error) {
            // The message names the missing service, for example "AppScope's platform area has no
            // clipboard.".
            EXPECT_EQ(error.message(), "AppScope's platform area has no " + name + ".");
        }
    }
}

TEST(PlatformServices, TheFakesAnswerAsTheirPlatformCounterparts)
{
    FakeUrlOpener opener;
    // Like isLaunchableUrl, the fake refuses a file link and accepts a mail link.
    EXPECT_FALSE(waitFor(opener.open("file:///etc/passwd")));
    EXPECT_TRUE(waitFor(opener.open("mailto:a@example.com")));
    // With opens false, canOpen answers false even for a web link.
    opener.opens = false;
    EXPECT_FALSE(waitFor(opener.canOpen("https://example.com")));
    // Only the one successful open is recorded.
    EXPECT_EQ(opener.opened, std::vector<std::string>{"mailto:a@example.com"});

    FakeFilePicker picker;
    // 32 bytes against a limit of 8, so the picked file is flagged as too large.
    picker.queueFile("big.json", std::string(32, '{'));
    const std::optional<PickedFile> picked = waitFor(picker.pickFile({.title = "Import", .maxBytes = 8}));
    ASSERT_TRUE(picked.has_value());
    EXPECT_TRUE(picked->tooLarge);
    // With nothing more queued, a second pick gives no file.
    EXPECT_FALSE(waitFor(picker.pickFile({.title = "Import"})).has_value());
}

}  // namespace
}  // namespace ferrolin
