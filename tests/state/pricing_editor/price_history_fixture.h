#pragma once

#include <string>
#include <utility>

#include "models/audit_log_change.h"
#include "models/pricing_entity.h"

namespace ferrolin::test {

// One territory change of `product` in a push, in euros.
inline AuditLogChange historyChange(const PricingEntity& product, std::string code, double oldPrice, double newPrice)
{
    AuditLogChange change;
    change.countryCode = std::move(code);
    change.entityId = product.id;
    change.oldPrice = oldPrice;
    change.newPrice = newPrice;
    change.currencyCode = "EUR";
    return change;
}

}  // namespace ferrolin::test
