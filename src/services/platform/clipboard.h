#pragma once

#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

namespace ferrolin {

// The system clipboard's plain text. Either call may finish a turn later (another process can own
// the clipboard), so a caller checks that it still lives after the wait.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    [[nodiscard]] virtual QCoro::Task<> writeText(std::string text) = 0;
    // None when the clipboard holds no text.
    [[nodiscard]] virtual QCoro::Task<std::optional<std::string>> readText() = 0;
};

}  // namespace ferrolin
