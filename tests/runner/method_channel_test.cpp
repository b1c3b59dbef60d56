/*
 * Checks how MethodCodec encodes calls and answers to bytes and back, which malformed bytes it
 * rejects, and how MethodChannel delivers calls through a shared BinaryMessenger to the handler
 * registered under the same name.
 */
#include "runner/method_channel.h"

#include <QCborArray>
#include <QCborMap>

#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "runner/binary_messenger.h"
#include "runner/method_codec.h"
#include "tests/runner/method_answer_printing.h"

namespace ferrolin {
namespace {

TEST(MethodCodec, AnswersSurviveTheTripThroughBytes)
{
    const MethodCodec codec;
    const std::vector<MethodAnswer> answers{
        MethodAnswer::success(),
        MethodAnswer::success(QCborMap{{u"version"_qs, u"1.2.0"_qs}, {u"build"_qs, 7}}),
        MethodAnswer::error(u"invalid_arguments"_qs, u"Expected a URL."_qs),
        MethodAnswer::error(u"failed"_qs, u"Disk full."_qs, QCborArray{1, u"two"_qs}),
        MethodAnswer::notImplemented(),
    };
    for (const MethodAnswer& answer : answers) {
        SCOPED_TRACE(::testing::PrintToString(answer));
        EXPECT_EQ(codec.decodeAnswer(codec.encodeAnswer(answer)), answer);
    }
    // A not-implemented answer is encoded as no bytes at all, so empty input decodes to
    // notImplemented instead of being rejected as an answer.
    EXPECT_TRUE(codec.encodeAnswer(MethodAnswer::notImplemented()).isEmpty());
}

TEST(MethodCodec, CallsSurviveTheTripThroughBytes)
{
    const MethodCodec codec;
    for (const MethodCall& call : {MethodCall{.method = u"launch"_qs, .arguments = u"https://example.org"_qs},
                                   MethodCall{.method = u"getAll"_qs},
                                   MethodCall{.method = u"set"_qs, .arguments = QCborMap{{u"key"_qs, 42}}}}) {
        SCOPED_TRACE(call.method.toStdString());
        EXPECT_EQ(codec.decodeMethodCall(codec.encodeMethodCall(call)), call);
    }
}

// Every input must make the decoder throw a FormatError with exactly this text.
template <typename Decode>
void expectRejected(const std::vector<QByteArray>& inputs, Decode decode, const char* text)
{
    // Only FormatError is caught; a decoder that returns, or throws anything else, fails the test.
    for (const QByteArray& bytes : inputs) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        try {
            (void)decode(bytes);
            ADD_FAILURE() << "the bytes were accepted";
        } catch (const FormatError& error) {
            EXPECT_STREQ(error.what(), text);
        }
    }
}

TEST(MethodCodec, MalformedBytesAreRejected)
{
    const MethodCodec codec;
    const QByteArray garbage("\xff\x01", 2);
    const QByteArray notAnArray = QCborValue(u"dark"_qs).toCbor();
    // A two-element array whose leading number is not one the codec uses.
    const QByteArray unknownTag = QCborValue(QCborArray{7, u"x"_qs}).toCbor();
    // A well-formed array followed by one extra byte, which the answer decoder refuses instead of
    // ignoring.
    const QByteArray trailingBytes = QCborValue(QCborArray{0, 1}).toCbor() + QByteArray("\x01", 1);
    expectRejected(
        {garbage, notAnArray, unknownTag, trailingBytes},
        [&](const QByteArray& bytes) { return codec.decodeAnswer(bytes); },
        "FormatException: Malformed method answer.");
    // Unlike answers, calls reject empty bytes, and the error text names a call instead of an
    // answer.
    expectRejected(
        {QByteArray(), garbage, notAnArray, unknownTag},
        [&](const QByteArray& bytes) { return codec.decodeMethodCall(bytes); },
        "FormatException: Malformed method call.");
}

TEST(MethodChannel, DeliversCallsToTheHandlerOfItsName)
{
    BinaryMessenger messenger;
    std::vector<MethodCall> received;
    // The handler is registered through a temporary channel that is gone at the end of this
    // statement, yet it keeps answering, so the registration stays with the messenger under the
    // channel name.
    MethodChannel(u"plugins/echo"_qs, messenger).setMethodCallHandler([&](const MethodCall& call) {
        received.push_back(call);
        return MethodAnswer::success(call.arguments);
    });

    const MethodChannel sender(u"plugins/echo"_qs, messenger);
    EXPECT_EQ(sender.invokeMethod(u"echo"_qs, 42), MethodAnswer::success(42));
    EXPECT_EQ(received, (std::vector<MethodCall>{{.method = u"echo"_qs, .arguments = 42}}));

    const MethodChannel unhandled(u"plugins/other"_qs, messenger);
    EXPECT_EQ(unhandled.invokeMethod(u"echo"_qs, 42), MethodAnswer::notImplemented());
    // With no handler on a channel, the messenger's raw answer is empty, which decodes to
    // notImplemented.
    EXPECT_TRUE(messenger.send(u"plugins/other"_qs, QByteArray("\x01", 1)).isEmpty());

    // Registering an empty handler under the name removes the old one. The call is then not
    // delivered, so received still holds one call.
    MethodChannel(u"plugins/echo"_qs, messenger).setMethodCallHandler({});
    EXPECT_EQ(sender.invokeMethod(u"echo"_qs, 42), MethodAnswer::notImplemented());
    EXPECT_EQ(received.size(), 1U);
}

}  // namespace
}  // namespace ferrolin
