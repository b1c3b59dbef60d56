#pragma once

#include "foundation/json_fwd.h"
#include "models/audit_log_change.h"

namespace ferrolin {

// Keys in field order, absent values as null. Written only.
[[nodiscard]] Json auditLogChangeToJson(const AuditLogChange& value);

}  // namespace ferrolin
