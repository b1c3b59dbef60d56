#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/enum_table.h"

namespace ferrolin {

// The outcome of one territory row of a store write.
enum class AuditChangeStatus { succeeded, failed, skipped };
inline constexpr EnumTable<AuditChangeStatus, 3> kAuditChangeStatusNames{{
    {AuditChangeStatus::succeeded, "succeeded"},
    {AuditChangeStatus::failed, "failed"},
    {AuditChangeStatus::skipped, "skipped"},
}};
[[nodiscard]] std::string_view name(AuditChangeStatus value);
[[nodiscard]] AuditChangeStatus auditChangeStatusFromName(std::string_view text);
[[nodiscard]] std::string describe(AuditChangeStatus value);
// Stored statuses predate the column and are not always set: an absent name, or one that names
// no status, reads as succeeded.
[[nodiscard]] AuditChangeStatus auditChangeStatusFromStored(const std::optional<std::string>& text);

// One territory row of an audit entry.
struct AuditLogChange {
    std::string countryCode;
    std::string entityId;   // PricingEntity id
    double oldPrice = 0.0;  // in the territory's currency
    double newPrice = 0.0;
    std::optional<std::string> countryName;
    std::optional<std::string> currencyCode;  // ISO 4217, of both prices
    std::optional<std::string> indexName;     // the strategy or index that produced the price
    std::optional<double> basePriceUsd;
    std::optional<double> multiplier;  // the factor applied to the base price
    AuditChangeStatus status = AuditChangeStatus::succeeded;
    std::optional<std::string> errorCode;
    // The write made something that did not exist before (an introductory offer where none was
    // live): there is no old price, and oldPrice is 0 only because the column needs a number.
    bool created = false;
    // The subscription plan of an App Store price ("UPFRONT", or "MONTHLY" under a commitment):
    // a territory sold in both plans has a line for each. None where the write names no plan.
    std::optional<std::string> planType = std::nullopt;

    bool operator==(const AuditLogChange&) const = default;
};

[[nodiscard]] std::string describe(const AuditLogChange& value);

}  // namespace ferrolin
