#pragma once

#include "services/platform/clipboard.h"
#include "services/platform/file_picker.h"
#include "services/platform/save_file_dialog.h"
#include "services/platform/url_opener.h"

namespace ferrolin {

// The platform services over Qt: the application's clipboard, QDesktopServices and QFileDialog.
// The dialogs open window-modal over the active window and report through their signals.

class QtClipboard final : public Clipboard {
public:
    [[nodiscard]] QCoro::Task<> writeText(std::string text) override;
    [[nodiscard]] QCoro::Task<std::optional<std::string>> readText() override;
};

class QtUrlOpener final : public UrlOpener {
public:
    [[nodiscard]] QCoro::Task<bool> canOpen(std::string url) override;
    [[nodiscard]] QCoro::Task<bool> open(std::string url) override;
};

class QtFilePicker final : public FilePicker {
public:
    [[nodiscard]] QCoro::Task<std::optional<PickedFile>> pickFile(FilePickRequest request) override;
};

class QtSaveFileDialog final : public SaveFileDialog {
public:
    [[nodiscard]] QCoro::Task<std::optional<std::string>> save(SaveFileRequest request) override;
};

}  // namespace ferrolin
