#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>

namespace ferrolin {

// Routes messages between the application and the host program by channel name. A message
// and its reply are opaque bytes; the codec on each side gives them meaning. Everything runs on
// the event thread, and a handler answers before it returns.
class BinaryMessenger {
public:
    // Gets the message's bytes and returns the reply's bytes.
    using MessageHandler = std::function<QByteArray(const QByteArray& message)>;

    // Installs the handler of a channel, replacing any earlier one; an empty handler removes it.
    void setMessageHandler(const QString& channel, MessageHandler handler);

    // Delivers the message to the channel's handler and returns its reply. A channel without a
    // handler replies with no bytes, which the method codec reads as "not implemented".
    [[nodiscard]] QByteArray send(const QString& channel, const QByteArray& message) const;

private:
    QHash<QString, MessageHandler> handlers_;
};

}  // namespace ferrolin
