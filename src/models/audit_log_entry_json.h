#pragma once

#include "foundation/json_fwd.h"
#include "models/audit_log_entry.h"

namespace ferrolin {

// Keys in field order, absent values as null, "changes" an array (empty when there are none);
// "timestamp" is the time as held (not converted to UTC). Written only.
[[nodiscard]] Json auditLogEntryToJson(const AuditLogEntry& value);

}  // namespace ferrolin
