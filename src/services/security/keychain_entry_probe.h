#pragma once

#include <string>

#include <qcoro/qcorotask.h>

namespace ferrolin {

// What the keychain holds of one entry beyond what a read gives. A keychain with several
// collections (a second keyring, a password manager with two databases) answers a read with "no
// such entry" while the entry sits in a collection that is locked, and a new entry would land in
// the default collection instead: this tells the two apart.
class KeychainEntryProbe {
public:
    enum class Presence {
        // No collection holds the entry and none is locked.
        absent,
        // An unlocked collection holds it.
        unlocked,
        // A locked collection holds it.
        locked,
        // A collection is locked, and the keychain does not say whether it holds the entry.
        maybeLocked,
        // The keychain probed is not on offer, so the read was answered by another one that
        // speaks for itself.
        notOffered,
    };

    virtual ~KeychainEntryProbe() = default;

    // Where the entry named by the keychain item's service and key stands across every
    // collection; throws KeychainError when the keychain cannot be asked.
    [[nodiscard]] virtual QCoro::Task<Presence> presence(std::string service, std::string key) = 0;
};

// After a read that found no entry: returns only when no collection may hold it, so that a new
// entry does not hide the one a locked collection holds. Otherwise throws KeychainError naming
// `keychainName` and saying what to unlock; the probe's own failures propagate.
[[nodiscard]] QCoro::Task<> confirmEntryAbsent(KeychainEntryProbe& probe, std::string service, std::string key,
                                               std::string keychainName);

}  // namespace ferrolin
