#include "services/security/secret_service_entry_probe.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QMap>
#include <QString>

#include <qcoro/qcorosignal.h>

#include "services/security/qt_keychain_seed_vault.h"

namespace ferrolin {
namespace {

const QString kSecretsName = QStringLiteral("org.freedesktop.secrets");
const QString kSecretsPath = QStringLiteral("/org/freedesktop/secrets");
const QString kServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString kCollectionInterface = QStringLiteral("org.freedesktop.Secret.Collection");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

[[noreturn]] void throwUnreachable(const std::string& detail)
{
    throw KeychainError(KeychainError::Kind::unavailable, QtKeychainSeedVault::keychainServiceName(), detail);
}

// The reply, or KeychainError when the call failed or timed out: an unanswered question is never
// taken for "nothing there".
QCoro::Task<QDBusMessage> call(QDBusConnection bus, QDBusMessage message)
{
    QDBusPendingCall pending = bus.asyncCall(message, static_cast<int>(SecretServiceEntryProbe::kCallTimeout.count()));
    QDBusPendingCallWatcher watcher(pending);
    auto finished = qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    if (!watcher.isFinished()) {
        co_await finished;
    }
    QDBusMessage reply = pending.reply();
    if (reply.type() != QDBusMessage::ReplyMessage) {
        throwUnreachable(message.member().toStdString() + " got no answer: " + reply.errorName().toStdString() + " "
                         + reply.errorMessage().toStdString());
    }
    co_return reply;
}

QDBusMessage propertyRequest(const QString& path, const QString& interface, const QString& property)
{
    QDBusMessage message
        = QDBusMessage::createMethodCall(kSecretsName, path, kPropertiesInterface, QStringLiteral("Get"));
    message << interface << property;
    return message;
}

// A property's value as sent, without the variant around it.
QVariant propertyValue(const QDBusMessage& reply)
{
    const QVariant value = reply.arguments().value(0);
    return value.canConvert<QDBusVariant>() ? qvariant_cast<QDBusVariant>(value).variant() : value;
}

QList<QDBusObjectPath> objectPaths(const QVariant& value)
{
    return qdbus_cast<QList<QDBusObjectPath>>(value);
}

}  // namespace

QCoro::Task<KeychainEntryProbe::Presence> SecretServiceEntryProbe::presence(std::string service, std::string key)
{
    static const QMetaType attributesType = qDBusRegisterMetaType<QMap<QString, QString>>();
    static_cast<void>(attributesType);

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        throwUnreachable("no D-Bus session bus: " + bus.lastError().message().toStdString());
    }
    // Asked before anything is sent to the name, so that no keyring is started on demand here.
    QDBusMessage hasOwner = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    hasOwner << kSecretsName;
    const QDBusMessage owned = co_await call(bus, hasOwner);
    if (!owned.arguments().value(0).toBool()) {
        // QtKeychain reads through the Secret Service and starts it when it can, so its answer
        // came from a keychain of its own kind (KWallet), where these collections do not exist.
        co_return Presence::notOffered;
    }

    QDBusMessage search
        = QDBusMessage::createMethodCall(kSecretsName, kSecretsPath, kServiceInterface, QStringLiteral("SearchItems"));
    const QMap<QString, QString> attributes{{QStringLiteral("user"), QString::fromStdString(key)},
                                            {QStringLiteral("server"), QString::fromStdString(service)}};
    search << QVariant::fromValue(attributes);
    const QDBusMessage found = co_await call(bus, search);
    if (!objectPaths(found.arguments().value(1)).isEmpty()) {
        co_return Presence::locked;
    }
    if (!objectPaths(found.arguments().value(0)).isEmpty()) {
        co_return Presence::unlocked;
    }

    // Some keychains search only what is unlocked: any locked collection may hold the entry.
    const QDBusMessage collections
        = co_await call(bus, propertyRequest(kSecretsPath, kServiceInterface, QStringLiteral("Collections")));
    for (const QDBusObjectPath& collection : objectPaths(propertyValue(collections))) {
        const QDBusMessage locked
            = co_await call(bus, propertyRequest(collection.path(), kCollectionInterface, QStringLiteral("Locked")));
        if (propertyValue(locked).toBool()) {
            co_return Presence::maybeLocked;
        }
    }
    co_return Presence::absent;
}

}  // namespace ferrolin
