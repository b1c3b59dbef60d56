#pragma once

#include <optional>
#include <string>

#include "foundation/date_time.h"
#include "models/write_line_outcome.h"

namespace ferrolin {

// One territory of one audit entry, ready for the change-history export.
struct AuditLogExportRow {
    std::string platformName{};
    DateTime timestamp{};
    std::optional<DateTime> previousChangeDate{};  // the territory's change before this one
    // How the store write of this line ended: the Status column says it per line.
    WriteLineState outcome = WriteLineState::written;
    std::string appId{};
    std::string appName{};
    std::string productId{};
    std::string productName{};
    std::string accountLabel{};
    std::string countryCode{};
    std::string countryName{};
    double oldPrice = 0.0;
    double newPrice = 0.0;
    std::optional<std::string> currencyCode{};
    std::optional<std::string> indexName{};
    std::optional<double> basePriceUsd{};
    std::optional<double> multiplier{};
    std::optional<bool> preserveCurrentPrices{};
    bool created = false;  // no old price: the write made what it names
    // No price at all: a left-out region whose store price was not read ("—" for both).
    bool noPrice = false;

    bool operator==(const AuditLogExportRow&) const = default;
};

}  // namespace ferrolin
