/*
 * Implements the clipboard, URL opener, file picker and save dialog over Qt. Both file dialogs are
 * built by makeDialog and awaited through chosenPath, which turns the dialog's signals into a
 * coroutine result instead of running a modal exec. Picking reads the file only up to the
 * request's byte limit plus one, and saving writes through QSaveFile. A failed read or write
 * throws Exception with the file name and Qt's error text.
 */
#include "ui/platform/qt_platform_services.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QPointer>
#include <QSaveFile>
#include <QUrl>

#include "foundation/errors.h"
#include "services/support/completer.h"
#include "ui/widgets/view_helpers.h"

namespace ferrolin {

namespace {

// Shows the dialog without a nested event loop and gives the chosen path, or none when the
// user cancels or the dialog goes away with its window.
QCoro::Task<std::optional<QString>> chosenPath(QFileDialog* created)
{
    // A guarded pointer that reads null once the dialog has been destroyed.
    QPointer<QFileDialog> dialog = created;
    Completer<std::optional<QString>> chosen;
    // The dialog names the file before it finishes; the name counts only if it was accepted.
    auto selected = std::make_shared<std::optional<QString>>();
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [selected](const QString& path) { *selected = path; });
    // An accepted dialog gives the path last reported by fileSelected; a rejected one gives none,
    // even if a name was selected before the cancel.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, chosen, selected](int result) {
        chosen.complete(result == QDialog::Accepted ? *selected : std::nullopt);
        dialog->deleteLater();
    });
    // This connection has no context object, so it still runs as the dialog is torn down, for
    // example when its parent window is destroyed before the user answers.
    QObject::connect(dialog, &QObject::destroyed, [chosen] { chosen.complete(std::nullopt); });
    // open() returns at once; the coroutine then waits on the completer until one of the handlers
    // above completes it.
    dialog->open();
    co_return co_await chosen.result();
}

// The dialog's size and date columns in the language on screen: Qt writes them in the system's
// locale (English on a machine set up in English), whatever the application's language is.
class LanguageFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override
    {
        // QFileSystemModel's columns: name, size, type, date modified.
        constexpr int sizeColumn = 1;
        constexpr int dateColumn = 3;
        // A source that is not a QFileSystemModel, any role other than display, and every other
        // column fall through to the unchanged data.
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || files == nullptr
            || (index.column() != sizeColumn && index.column() != dateColumn)) {
            return QIdentityProxyModel::data(index, role);
        }
        const QModelIndex source = mapToSource(index);
        if (index.column() == dateColumn) {
            return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        }
        // Folders keep the source's text in the size column; files get their byte count formatted
        // by the current QLocale.
        return files->isDir(source) ? QIdentityProxyModel::data(index, role)
                                    : QVariant(QLocale().formattedDataSize(files->size(source)));
    }
};

QFileDialog* makeDialog(const std::string& title, QFileDialog::AcceptMode mode)
{
    // The dialog is parented to the active window, so destroying that window destroys the dialog,
    // and the destroyed handler then ends the wait with no path.
    auto* dialog = new QFileDialog(QApplication::activeWindow(), qt(title));
    dialog->setProxyModel(new LanguageFileColumns(dialog));
    dialog->setAcceptMode(mode);
    dialog->setWindowModality(Qt::WindowModal);
    return dialog;
}

}  // namespace

QCoro::Task<> QtClipboard::writeText(std::string text)
{
    QGuiApplication::clipboard()->setText(qt(text));
    co_return;
}

QCoro::Task<std::optional<std::string>> QtClipboard::readText()
{
    const QString text = QGuiApplication::clipboard()->text();
    // A clipboard with no text content comes back as none, the same as an empty string.
    if (text.isEmpty()) {
        co_return std::nullopt;
    }
    co_return text.toStdString();
}

QCoro::Task<bool> QtUrlOpener::canOpen(std::string url)
{
    co_return isLaunchableUrl(url);
}

QCoro::Task<bool> QtUrlOpener::open(std::string url)
{
    // The same check that canOpen reports guards opening, so an unlaunchable URL returns false
    // without reaching QDesktopServices. StrictMode makes a malformed URL invalid instead of
    // repairing it.
    if (!isLaunchableUrl(url)) {
        co_return false;
    }
    co_return QDesktopServices::openUrl(QUrl(qt(url), QUrl::StrictMode));
}

QCoro::Task<std::optional<PickedFile>> QtFilePicker::pickFile(FilePickRequest request)
{
    QFileDialog* dialog = makeDialog(request.title, QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    if (request.extension) {
        dialog->setNameFilter(QStringLiteral("*.") + qt(*request.extension));
    }
    const std::optional<QString> path = co_await chosenPath(dialog);
    if (!path) {
        co_return std::nullopt;
    }
    QFile file(*path);
    PickedFile picked;
    picked.name = QFileInfo(*path).fileName().toStdString();
    // The size is clamped at zero, so a negative size from QFile cannot wrap into a huge unsigned
    // value.
    picked.size = static_cast<std::uint64_t>(std::max<qint64>(file.size(), 0));
    // A file over the limit is returned with its name, its size and tooLarge set, and no bytes; it
    // is never opened.
    if (picked.size > request.maxBytes) {
        picked.tooLarge = true;
        co_return picked;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw Exception("Could not read " + picked.name + ": " + file.errorString().toStdString());
    }
    // Reads at most one byte past the limit. For example, with maxBytes 1000, getting 1001 bytes
    // back proves the file is over the limit without reading the rest of it.
    const QByteArray bytes = file.read(static_cast<qint64>(request.maxBytes) + 1);
    // The file may have grown since its size was read.
    if (static_cast<std::uint64_t>(bytes.size()) > request.maxBytes) {
        picked.size = static_cast<std::uint64_t>(bytes.size());
        picked.tooLarge = true;
        co_return picked;
    }
    // The size reported is the count of bytes actually read, which can be smaller than the size
    // seen before opening.
    picked.size = static_cast<std::uint64_t>(bytes.size());
    picked.bytes.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    co_return picked;
}

QCoro::Task<std::optional<std::string>> QtSaveFileDialog::save(SaveFileRequest request)
{
    QFileDialog* dialog = makeDialog(request.title, QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->selectFile(qt(request.suggestedName));
    if (!request.extension.empty()) {
        dialog->setNameFilter(QStringLiteral("*.") + qt(request.extension));
        dialog->setDefaultSuffix(qt(request.extension));
    }
    std::optional<QString> path = co_await chosenPath(dialog);
    if (!path) {
        co_return std::nullopt;
    }
    // A chosen path with no suffix gets the extension appended, so report with extension csv
    // becomes report.csv. A path that already has any suffix is kept as it is.
    if (!request.extension.empty() && QFileInfo(*path).suffix().isEmpty()) {
        *path += QLatin1Char('.') + qt(request.extension);
    }
    // Written beside the target and renamed over it, so a failed write leaves no half file.
    QSaveFile file(*path);
    // Failing to open, writing fewer bytes than requested, or failing the final commit all throw.
    if (!file.open(QIODevice::WriteOnly)
        || file.write(request.bytes.data(), static_cast<qint64>(request.bytes.size()))
            != static_cast<qint64>(request.bytes.size())
        || !file.commit()) {
        throw Exception("Could not save " + QFileInfo(*path).fileName().toStdString() + ": "
                        + file.errorString().toStdString());
    }
    // Returns the path actually written, including any extension appended above.
    co_return path->toStdString();
}

}  // namespace ferrolin
