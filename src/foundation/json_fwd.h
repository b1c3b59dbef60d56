#pragma once

#include <nlohmann/json_fwd.hpp>

namespace ferrolin {
using Json = nlohmann::ordered_json;
}
