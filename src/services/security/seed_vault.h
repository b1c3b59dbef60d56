#pragma once

#include <chrono>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "foundation/errors.h"

namespace ferrolin {

// A failure of the operating system's keychain. `unavailable` means that no keychain service
// could be reached at all; `failed` covers every other refusal (access denied, locked, an error
// of the service). Both name the keychain service in their text.
class KeychainError : public MessageError {
public:
    enum class Kind { unavailable, failed };

    KeychainError(Kind kind, const std::string& service, const std::string& detail)
        : MessageError(kind == Kind::unavailable ? "No keychain available: " + service
                               + " could not be reached, and credentials are not stored without it (" + detail + ")"
                                                 : "Keychain error from " + service + ": " + detail)
        , kind_(kind)
    { }
    [[nodiscard]] Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

// A keychain call that gave no answer in time, as when the service is missing from the bus or an
// unlock prompt waits for nobody. Unlike other keychain failures it says nothing lasting about
// the keychain: the next call may well be answered.
class KeychainTimeoutError : public KeychainError {
public:
    KeychainTimeoutError(const std::string& service, std::chrono::seconds limit)
        : KeychainError(Kind::failed, service,
                        "no answer within " + std::to_string(limit.count())
                            + " s (timed out); the keychain may be locked or not running")
    { }
};

// Where the credential store keeps its key seed: the operating system's keychain. The seed
// never goes anywhere else.
class SeedVault {
public:
    virtual ~SeedVault() = default;

    // The stored seed, or none only when the keychain answers that it holds no such entry, in
    // none of its collections, locked ones included. Every other answer throws KeychainError,
    // because a new seed would make every stored value unreadable.
    [[nodiscard]] virtual QCoro::Task<std::optional<std::string>> readSeed() = 0;
    // Stores the seed, replacing any earlier one; throws KeychainError.
    [[nodiscard]] virtual QCoro::Task<> writeSeed(std::string seed) = 0;
    // Deletes the seed; an absent entry is no failure. Throws KeychainError.
    [[nodiscard]] virtual QCoro::Task<> removeSeed() = 0;
    // What the user knows the keychain as, for error texts.
    [[nodiscard]] virtual std::string serviceName() const = 0;
};

}  // namespace ferrolin
