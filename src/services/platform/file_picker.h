#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

namespace ferrolin {

struct FilePickRequest {
    std::string title{};
    // Without the dot ("csv", "json", "p8"); none offers every file.
    std::optional<std::string> extension{};
    // A larger file is not read: its size is reported and `tooLarge` set, so the caller can say so.
    std::uint64_t maxBytes = 5 * 1024 * 1024;
};

struct PickedFile {
    // The file's name without its folder, for messages.
    std::string name;
    std::uint64_t size = 0;
    // The whole contents; empty when `tooLarge`.
    std::string bytes;
    bool tooLarge = false;
};

// The platform's dialog for choosing one file to read. The dialog is modal to the window but
// never runs a nested event loop, so coroutines and timers go on while it is open.
class FilePicker {
public:
    virtual ~FilePicker() = default;
    // None when the user cancels; throws Exception when the chosen file cannot be read.
    [[nodiscard]] virtual QCoro::Task<std::optional<PickedFile>> pickFile(FilePickRequest request) = 0;
};

}  // namespace ferrolin
