/*
 * Joins a channel name to the messenger through the method codec. Installed handlers turn incoming
 * bytes into a call and encode their answer, while invokeMethod encodes a call and decodes the
 * reply bytes.
 */
#include "runner/method_channel.h"

#include "runner/binary_messenger.h"

namespace ferrolin {

MethodChannel::MethodChannel(QString name, BinaryMessenger& messenger, MethodCodec codec)
    : name_(std::move(name))
    , messenger_(messenger)
    , codec_(codec)
{ }

void MethodChannel::setMethodCallHandler(MethodCallHandler handler)
{
    if (!handler) {
        messenger_.setMessageHandler(name_, {});
        return;
    }
    // Codec and handler are copied into the closure because the channel object may be dropped
    // right after.
    messenger_.setMessageHandler(name_, [codec = codec_, handler = std::move(handler)](const QByteArray& message) {
        return codec.encodeAnswer(handler(codec.decodeMethodCall(message)));
    });
}

MethodAnswer MethodChannel::invokeMethod(const QString& method, const QCborValue& arguments) const
{
    const QByteArray reply
        = messenger_.send(name_, codec_.encodeMethodCall({.method = method, .arguments = arguments}));
    return codec_.decodeAnswer(reply);
}

}  // namespace ferrolin
