/*
 * Encodes method calls and answers as CBOR arrays and decodes them back with strict shape checks.
 * A decoder accepts only bytes that parse as one whole array of the expected length and leading
 * elements, and throws FormatError otherwise. Empty bytes stand for "not implemented", so that
 * kind encodes to nothing.
 */
#include "runner/method_codec.h"

#include <QCborArray>
#include <optional>

#include "foundation/errors.h"

namespace ferrolin {
namespace {

constexpr int successTag = 0;
constexpr int errorTag = 1;

// The array that the bytes hold as a whole, or nothing when they hold anything else.
std::optional<QCborArray> readArray(const QByteArray& bytes)
{
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(bytes, &error);
    // The offset check rejects trailing bytes: two arrays back to back parse the first one, but
    // the offset stops short of the size.
    if (error.error != QCborError::NoError || error.offset != bytes.size() || !value.isArray()) {
        return std::nullopt;
    }
    return value.toArray();
}

}  // namespace

QByteArray MethodCodec::encodeMethodCall(const MethodCall& call) const
{
    return QCborValue(QCborArray{call.method, call.arguments}).toCbor();
}

MethodCall MethodCodec::decodeMethodCall(const QByteArray& bytes) const
{
    const std::optional<QCborArray> array = readArray(bytes);
    // The arguments element is not checked, so any CBOR value passes through.
    if (!array || array->size() != 2 || !array->at(0).isString()) {
        throw FormatError("Malformed method call.");
    }
    return {.method = array->at(0).toString(), .arguments = array->at(1)};
}

QByteArray MethodCodec::encodeAnswer(const MethodAnswer& answer) const
{
    switch (answer.kind) {
    case MethodAnswer::Kind::success:
        return QCborValue(QCborArray{successTag, answer.value}).toCbor();
    case MethodAnswer::Kind::error:
        return QCborValue(QCborArray{errorTag, answer.errorCode, answer.errorMessage, answer.errorDetails}).toCbor();
    case MethodAnswer::Kind::notImplemented:
        break;
    }
    return {};
}

MethodAnswer MethodCodec::decodeAnswer(const QByteArray& bytes) const
{
    // Checked before parsing, since empty bytes do not parse as an array.
    if (bytes.isEmpty()) {
        return MethodAnswer::notImplemented();
    }
    const std::optional<QCborArray> array = readArray(bytes);
    // The tags compare as CBOR integers. The success value and the error details may be of any
    // type, but the code and the message must be strings.
    if (array && array->size() == 2 && array->at(0) == QCborValue(successTag)) {
        return MethodAnswer::success(array->at(1));
    }
    if (array && array->size() == 4 && array->at(0) == QCborValue(errorTag) && array->at(1).isString()
        && array->at(2).isString()) {
        return MethodAnswer::error(array->at(1).toString(), array->at(2).toString(), array->at(3));
    }
    throw FormatError("Malformed method answer.");
}

}  // namespace ferrolin
