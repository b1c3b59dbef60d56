#pragma once

#include <coroutine>
#include <optional>
#include <string>
#include <vector>

#include "services/security/seed_vault.h"

namespace ferrolin {

// A keychain held in memory, for tests. It can act as if no keychain service were reachable or
// as if the service refused access, and it can hold every call until released.
class InMemorySeedVault : public SeedVault {
public:
    enum class Mode { available, unavailable, failing };
    static constexpr const char* kServiceName = "the test keychain";

    [[nodiscard]] QCoro::Task<std::optional<std::string>> readSeed() override;
    [[nodiscard]] QCoro::Task<> writeSeed(std::string seed) override;
    [[nodiscard]] QCoro::Task<> removeSeed() override;
    [[nodiscard]] std::string serviceName() const override { return kServiceName; }

    void setMode(Mode mode) { mode_ = mode; }
    void put(std::string seed) { seed_ = std::move(seed); }
    [[nodiscard]] const std::optional<std::string>& seed() const { return seed_; }
    [[nodiscard]] int readCount() const { return reads_; }
    [[nodiscard]] int writeCount() const { return writes_; }

    // From now on every call (or every write) waits until release(), which lets the waiting
    // calls go on in order.
    void hold() { held_ = true; }
    void holdWrites() { writesHeld_ = true; }
    void release();
    // Later calls go through at once; those already waiting keep waiting for release().
    void stopHolding() { held_ = writesHeld_ = false; }

private:
    struct Gate {
        InMemorySeedVault* vault;
        bool write = false;
        [[nodiscard]] bool await_ready() const noexcept { return !vault->held_ && !(write && vault->writesHeld_); }
        void await_suspend(std::coroutine_handle<> waiter) { vault->waiting_.push_back(waiter); }
        void await_resume() const noexcept { }
    };

    void throwUnlessAvailable() const;

    Mode mode_ = Mode::available;
    std::optional<std::string> seed_;
    int reads_ = 0;
    int writes_ = 0;
    bool held_ = false;
    bool writesHeld_ = false;
    std::vector<std::coroutine_handle<>> waiting_;
};

}  // namespace ferrolin
