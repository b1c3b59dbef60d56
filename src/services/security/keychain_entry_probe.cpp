/*
 * Checks, after a keychain read found no entry, whether the entry is truly absent. The probe's
 * answer is mapped to an outcome: an absent entry or a keychain that offers no probing returns
 * normally, while a locked, possibly locked or now visible entry throws KeychainError with a
 * message telling the user what to do.
 */
#include "services/security/keychain_entry_probe.h"

#include "services/security/seed_vault.h"

namespace ferrolin {

QCoro::Task<> confirmEntryAbsent(KeychainEntryProbe& probe, std::string service, std::string key,
                                 std::string keychainName)
{
    const KeychainEntryProbe::Presence presence = co_await probe.presence(std::move(service), std::move(key));
    switch (presence) {
    // Only these two answers let the caller treat the entry as missing.
    case KeychainEntryProbe::Presence::absent:
    case KeychainEntryProbe::Presence::notOffered:
        co_return;
    case KeychainEntryProbe::Presence::locked:
        throw KeychainError(KeychainError::Kind::failed, keychainName,
                            "the keyring that holds the key is locked; unlock it, then try again");
    case KeychainEntryProbe::Presence::maybeLocked:
        throw KeychainError(KeychainError::Kind::failed, keychainName,
                            "a locked keyring may hold the key; unlock it, then try again");
    case KeychainEntryProbe::Presence::unlocked:
        // Found now although the read missed it, as when another program wrote it meanwhile.
        throw KeychainError(KeychainError::Kind::failed, keychainName,
                            "the key was not read although the keyring holds it; try again");
    }
    // Reached only for a value outside the enumerators handled above.
    throw KeychainError(KeychainError::Kind::failed, keychainName, "the keyring gave no usable answer");
}

}  // namespace ferrolin
