#pragma once

#include <set>
#include <string>
#include <vector>

#include "services/support/secure_store_backend.h"

namespace ferrolin {

// Passes every call to another backend and records it ("read <key>", "write <key>",
// "remove <key>", "keys"); chosen writes and removes fail instead.
class CountingSecureStoreBackend : public SecureStoreBackend {
public:
    static constexpr const char* kFailureText = "The preferences store refused the change";

    // The inner backend is not owned and must outlive this one.
    explicit CountingSecureStoreBackend(SecureStoreBackend& inner)
        : inner_(inner)
    { }

    [[nodiscard]] QCoro::Task<std::optional<std::string>> readString(std::string key) override;
    [[nodiscard]] QCoro::Task<> writeString(std::string key, std::string value) override;
    [[nodiscard]] QCoro::Task<> remove(std::string key) override;
    [[nodiscard]] QCoro::Task<std::set<std::string>> getKeys() override;

    void failWritesOf(std::string key) { failingWrites_.insert(std::move(key)); }
    void failRemovesOf(std::string key) { failingRemoves_.insert(std::move(key)); }
    [[nodiscard]] const std::vector<std::string>& calls() const { return calls_; }
    [[nodiscard]] long readCount(const std::string& key) const;
    void clearCalls() { calls_.clear(); }

private:
    SecureStoreBackend& inner_;
    std::set<std::string> failingWrites_;
    std::set<std::string> failingRemoves_;
    std::vector<std::string> calls_;
};

}  // namespace ferrolin
