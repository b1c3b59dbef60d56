/*
 * Each seed operation first awaits a Gate, which parks it in waiting_ while the vault is held, and
 * only then checks the mode. Reads and writes are counted before that check, so the counts include
 * calls that go on to throw; removals are not counted.
 */
#include "fakes/in_memory_seed_vault.h"

#include <utility>

namespace ferrolin {

void InMemorySeedVault::throwUnlessAvailable() const
{
    switch (mode_) {
    case Mode::available:
        return;
    case Mode::unavailable:
        throw KeychainError(KeychainError::Kind::unavailable, kServiceName, "no service answers");
    case Mode::failing:
        throw KeychainError(KeychainError::Kind::failed, kServiceName, "access denied");
    }
}

void InMemorySeedVault::release()
{
    stopHolding();
    // Holding is lifted first and the list swapped out before resuming, so calls made by resumed
    // coroutines pass at once and never touch the vector being looped over.
    for (const std::coroutine_handle<> waiter : std::exchange(waiting_, {})) {
        waiter.resume();
    }
}

QCoro::Task<std::optional<std::string>> InMemorySeedVault::readSeed()
{
    co_await Gate{this};
    ++reads_;
    throwUnlessAvailable();
    co_return std::optional<std::string>(seed_);
}

QCoro::Task<> InMemorySeedVault::writeSeed(std::string seed)
{
    co_await Gate{this, true};
    ++writes_;
    throwUnlessAvailable();
    seed_ = std::move(seed);
}

QCoro::Task<> InMemorySeedVault::removeSeed()
{
    co_await Gate{this};
    throwUnlessAvailable();
    seed_.reset();
}

}  // namespace ferrolin
