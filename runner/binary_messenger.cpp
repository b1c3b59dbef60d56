#include "runner/binary_messenger.h"

namespace ferrolin {

void BinaryMessenger::setMessageHandler(const QString& channel, MessageHandler handler)
{
    if (handler) {
        handlers_.insert(channel, std::move(handler));
    } else {
        handlers_.remove(channel);
    }
}

QByteArray BinaryMessenger::send(const QString& channel, const QByteArray& message) const
{
    const auto found = handlers_.constFind(channel);
    if (found == handlers_.cend()) {
        return {};
    }
    // A copy, so that a handler may replace or remove itself while it runs.
    const MessageHandler handler = found.value();
    return handler(message);
}

}  // namespace ferrolin
