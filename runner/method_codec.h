#pragma once

#include <QByteArray>

#include "runner/method_answer.h"
#include "runner/method_call.h"

namespace ferrolin {

// The standard encoding of method calls and their answers as CBOR bytes, used by both ends of
// every method channel:
// - a call is the array [method name, arguments];
// - a success is [0, value] and an error is [1, code, message, details];
// - "not implemented" is an empty reply, the same bytes a channel without a handler gives.
class MethodCodec {
public:
    [[nodiscard]] QByteArray encodeMethodCall(const MethodCall& call) const;
    // Throws FormatError "Malformed method call." for bytes that are not an encoded call.
    [[nodiscard]] MethodCall decodeMethodCall(const QByteArray& bytes) const;

    [[nodiscard]] QByteArray encodeAnswer(const MethodAnswer& answer) const;
    // Throws FormatError "Malformed method answer." for bytes that are not an encoded answer.
    [[nodiscard]] MethodAnswer decodeAnswer(const QByteArray& bytes) const;
};

}  // namespace ferrolin
