#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QString>
#include <QStringList>

namespace ferrolin::keychain_test {

// Sets up collections of the session's gnome-keyring-daemon as a user would with a second
// keyring: creates them with a password, locks and unlocks them, moves the "default" alias.
// Creating and unlocking use the daemon's own interface for tools, which takes the password
// without a prompt; everything else is the plain Secret Service. Fails the calling test on any
// error answer.
class TestKeyringAdmin {
public:
    TestKeyringAdmin();

    // A new collection, unlocked, with the given label and password.
    [[nodiscard]] QString createCollection(const QString& label, const QByteArray& password);
    void lock(const QString& collection);
    void unlock(const QString& collection, const QByteArray& password);
    [[nodiscard]] QString defaultCollection();
    void makeDefault(const QString& collection);

    // The paths of the items with QtKeychain's attributes for service and key, unlocked and
    // locked, across every collection.
    struct Items {
        QStringList unlocked;
        QStringList locked;
    };
    [[nodiscard]] Items itemsOf(const QString& service, const QString& key);

private:
    [[nodiscard]] QDBusObjectPath session();

    QDBusConnection bus_;
    QString session_;
};

}  // namespace ferrolin::keychain_test
