#pragma once

#include <QCborValue>
#include <QString>
#include <utility>

namespace ferrolin {

// The answer to a method call: success with a value (null for none), an error with a code, a
// message and details (null for none), or "not implemented" when nothing handles the method.
struct MethodAnswer {
    enum class Kind { success, error, notImplemented };

    Kind kind = Kind::notImplemented;
    QCborValue value{QCborValue::Null};
    QString errorCode{};
    QString errorMessage{};
    QCborValue errorDetails{QCborValue::Null};

    bool operator==(const MethodAnswer&) const = default;

    [[nodiscard]] static MethodAnswer success(QCborValue value = QCborValue(QCborValue::Null))
    {
        return {.kind = Kind::success, .value = std::move(value)};
    }
    [[nodiscard]] static MethodAnswer error(QString code, QString message,
                                            QCborValue details = QCborValue(QCborValue::Null))
    {
        return {.kind = Kind::error,
                .errorCode = std::move(code),
                .errorMessage = std::move(message),
                .errorDetails = std::move(details)};
    }
    [[nodiscard]] static MethodAnswer notImplemented() { return {}; }
};

}  // namespace ferrolin
