#pragma once

#include <string>

namespace ferrolin {

// The IANA time-zone database. The core cannot read it itself (it stays free of Qt), so the
// services layer supplies the implementation and tests supply a fixed list.
class TimeZoneDatabase {
public:
    virtual ~TimeZoneDatabase() = default;

    // True when `id` names a zone of the database ("Europe/Paris", "UTC"); ids are exact and
    // case-sensitive. Never throws.
    [[nodiscard]] virtual bool isValid(const std::string& id) const = 0;
};

}  // namespace ferrolin
