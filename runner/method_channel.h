#pragma once

#include <QString>
#include <functional>

#include "runner/method_answer.h"
#include "runner/method_call.h"
#include "runner/method_codec.h"

namespace ferrolin {

class BinaryMessenger;

// A named channel of method calls over a messenger. The channel object itself is light: the
// handler it installs lives on the messenger until it is replaced, so a channel may be created,
// given its handler and dropped. The messenger must outlive every channel object.
class MethodChannel {
public:
    // Answers a call before it returns; runs on the event thread.
    using MethodCallHandler = std::function<MethodAnswer(const MethodCall& call)>;

    MethodChannel(QString name, BinaryMessenger& messenger, MethodCodec codec = {});

    [[nodiscard]] const QString& name() const { return name_; }

    // Installs the handler for this channel's name; an empty handler removes it.
    void setMethodCallHandler(MethodCallHandler handler);

    // The sending side: encodes the call, delivers it and decodes the answer. A channel nobody
    // handles answers "not implemented".
    [[nodiscard]] MethodAnswer invokeMethod(const QString& method,
                                            const QCborValue& arguments = QCborValue(QCborValue::Null)) const;

private:
    QString name_;
    BinaryMessenger& messenger_;
    MethodCodec codec_;
};

}  // namespace ferrolin
