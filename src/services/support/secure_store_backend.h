#pragma once

#include <optional>
#include <set>
#include <string>

#include <qcoro/qcorotask.h>

namespace ferrolin {

// The storage under the credential store: texts under full preference keys
// ("secure_store.<logical key>"). Each operation's failure propagates to the caller.
class SecureStoreBackend {
public:
    virtual ~SecureStoreBackend() = default;
    [[nodiscard]] virtual QCoro::Task<std::optional<std::string>> readString(std::string key) = 0;
    [[nodiscard]] virtual QCoro::Task<> writeString(std::string key, std::string value) = 0;
    [[nodiscard]] virtual QCoro::Task<> remove(std::string key) = 0;
    // Every key of the underlying store, not only the credential store's.
    [[nodiscard]] virtual QCoro::Task<std::set<std::string>> getKeys() = 0;
};

}  // namespace ferrolin
