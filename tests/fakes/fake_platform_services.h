#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "services/platform/clipboard.h"
#include "services/platform/file_picker.h"
#include "services/platform/save_file_dialog.h"
#include "services/platform/url_opener.h"
#include "services/support/completer.h"

namespace ferrolin {

// A clipboard in memory. `holdWrites()` keeps each write waiting until `releaseWrites()`, so a
// test can close a page while its copy is still under way.
class FakeClipboard final : public Clipboard {
public:
    [[nodiscard]] QCoro::Task<> writeText(std::string text) override;
    [[nodiscard]] QCoro::Task<std::optional<std::string>> readText() override;

    void holdWrites();
    void releaseWrites();

    std::optional<std::string> text;
    int writes = 0;

private:
    std::optional<Completer<bool>> gate_;
};

// Opens nothing; records what it was asked to open. Launchable links open unless `opens` is false.
class FakeUrlOpener final : public UrlOpener {
public:
    [[nodiscard]] QCoro::Task<bool> canOpen(std::string url) override;
    [[nodiscard]] QCoro::Task<bool> open(std::string url) override;

    bool opens = true;
    std::vector<std::string> opened;
};

// Answers each pick with the next queued file, none (cancelled) once the queue is empty.
class FakeFilePicker final : public FilePicker {
public:
    [[nodiscard]] QCoro::Task<std::optional<PickedFile>> pickFile(FilePickRequest request) override;

    // Queues a file of these bytes, marked too large when they exceed the request's limit.
    void queueFile(std::string name, std::string bytes);
    void queueCancel();

    std::vector<FilePickRequest> requests;

private:
    std::deque<std::optional<PickedFile>> answers_;
};

// Saves nothing to disk; records each request and answers with `chosenPath` (none: cancelled),
// or throws Exception(`failure`) when that is set.
class FakeSaveFileDialog final : public SaveFileDialog {
public:
    [[nodiscard]] QCoro::Task<std::optional<std::string>> save(SaveFileRequest request) override;

    std::optional<std::string> chosenPath = std::string("/tmp/saved-file");
    std::optional<std::string> failure;
    std::vector<SaveFileRequest> requests;
};

}  // namespace ferrolin
