#pragma once

#include "foundation/json_fwd.h"
#include "models/app_connection.h"

namespace ferrolin {

// Keys in field order, absent values as null; "createdAt" is the time as held (not converted
// to UTC). Written only: nothing reads this form back.
[[nodiscard]] Json appConnectionToJson(const AppConnection& value);

}  // namespace ferrolin
