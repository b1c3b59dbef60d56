#pragma once

#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

namespace ferrolin {

struct SaveFileRequest {
    std::string title{};
    // The file name offered at first ("price_changes.csv").
    std::string suggestedName{};
    // Without the dot; the chosen name gets it when the user left it out.
    std::string extension{};
    std::string bytes{};
};

// The platform's dialog for saving one file. The bytes are written whole or not at all, so a
// failed save never leaves half a file under the chosen name. Like FilePicker, it never runs a
// nested event loop.
class SaveFileDialog {
public:
    virtual ~SaveFileDialog() = default;
    // The path written, or none when the user cancels; throws Exception when the write fails.
    [[nodiscard]] virtual QCoro::Task<std::optional<std::string>> save(SaveFileRequest request) = 0;
};

}  // namespace ferrolin
