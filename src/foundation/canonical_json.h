#pragma once

#include <string>

#include "foundation/json_fwd.h"

namespace ferrolin {

// compactText() with every floating number in its shortest round-trip text (numberText()), for
// texts that are hashed or compared: the JSON writer's own digits are sometimes one longer than
// needed (7.0634787376000006 for 7.063478737600001). Everything else is written as compactText()
// writes it, non-finite numbers as null.
[[nodiscard]] std::string canonicalCompactText(const Json& value);

}  // namespace ferrolin
