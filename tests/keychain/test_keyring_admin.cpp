#include "keychain/test_keyring_admin.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QMap>
#include <QVariant>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace ferrolin::keychain_test {
namespace {

const QString kSecrets = QStringLiteral("org.freedesktop.secrets");
const QString kServicePath = QStringLiteral("/org/freedesktop/secrets");
const QString kService = QStringLiteral("org.freedesktop.Secret.Service");
// gnome-keyring-daemon's interface for tools that hold the password themselves.
const QString kMasterPassword = QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface");

QDBusMessage callOrFail(QDBusConnection& bus, QDBusMessage message)
{
    const QDBusMessage reply = bus.call(message, QDBus::Block, 10000);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
        << message.member().toStdString() << ": " << reply.errorMessage().toStdString();
    return reply;
}

QDBusMessage serviceCall(const QString& interface, const QString& method)
{
    return QDBusMessage::createMethodCall(kSecrets, kServicePath, interface, method);
}

QStringList paths(const QVariant& value)
{
    QStringList result;
    for (const QDBusObjectPath& path : qdbus_cast<QList<QDBusObjectPath>>(value)) {
        result << path.path();
    }
    return result;
}

// A Secret struct (session, parameters, value, content type) carrying the password in the clear
// over the plain session of this connection.
QVariant masterSecret(const QDBusObjectPath& session, const QByteArray& password)
{
    QDBusArgument secret;
    secret.beginStructure();
    secret << session << QByteArray() << password << QStringLiteral("text/plain");
    secret.endStructure();
    return QVariant::fromValue(secret);
}

}  // namespace

TestKeyringAdmin::TestKeyringAdmin()
    : bus_(QDBusConnection::sessionBus())
{
    qDBusRegisterMetaType<QMap<QString, QString>>();
    EXPECT_TRUE(bus_.isConnected()) << "no session bus: run these tests through scripts/keychain-test";
}

QDBusObjectPath TestKeyringAdmin::session()
{
    if (session_.isEmpty()) {
        QDBusMessage open = serviceCall(kService, QStringLiteral("OpenSession"));
        open << QStringLiteral("plain") << QVariant::fromValue(QDBusVariant(QString()));
        session_ = qdbus_cast<QDBusObjectPath>(callOrFail(bus_, open).arguments().value(1)).path();
    }
    return QDBusObjectPath(session_);
}

QString TestKeyringAdmin::createCollection(const QString& label, const QByteArray& password)
{
    QDBusMessage create = serviceCall(kMasterPassword, QStringLiteral("CreateWithMasterPassword"));
    const QVariantMap properties{{QStringLiteral("org.freedesktop.Secret.Collection.Label"), label}};
    create << properties << masterSecret(session(), password);
    return qdbus_cast<QDBusObjectPath>(callOrFail(bus_, create).arguments().value(0)).path();
}

void TestKeyringAdmin::lock(const QString& collection)
{
    QDBusMessage lockCall = serviceCall(kService, QStringLiteral("Lock"));
    lockCall << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(collection)});
    EXPECT_EQ(paths(callOrFail(bus_, lockCall).arguments().value(0)), QStringList{collection});
}

void TestKeyringAdmin::unlock(const QString& collection, const QByteArray& password)
{
    QDBusMessage unlockCall = serviceCall(kMasterPassword, QStringLiteral("UnlockWithMasterPassword"));
    unlockCall << QVariant::fromValue(QDBusObjectPath(collection)) << masterSecret(session(), password);
    callOrFail(bus_, unlockCall);
}

QString TestKeyringAdmin::defaultCollection()
{
    QDBusMessage read = serviceCall(kService, QStringLiteral("ReadAlias"));
    read << QStringLiteral("default");
    return qdbus_cast<QDBusObjectPath>(callOrFail(bus_, read).arguments().value(0)).path();
}

void TestKeyringAdmin::makeDefault(const QString& collection)
{
    QDBusMessage alias = serviceCall(kService, QStringLiteral("SetAlias"));
    alias << QStringLiteral("default") << QVariant::fromValue(QDBusObjectPath(collection));
    callOrFail(bus_, alias);
}

TestKeyringAdmin::Items TestKeyringAdmin::itemsOf(const QString& service, const QString& key)
{
    QDBusMessage search = serviceCall(kService, QStringLiteral("SearchItems"));
    const QMap<QString, QString> attributes{{QStringLiteral("user"), key}, {QStringLiteral("server"), service}};
    search << QVariant::fromValue(attributes);
    const QDBusMessage reply = callOrFail(bus_, search);
    return Items{.unlocked = paths(reply.arguments().value(0)), .locked = paths(reply.arguments().value(1))};
}

}  // namespace ferrolin::keychain_test
