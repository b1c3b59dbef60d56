#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/text.h"

namespace ferrolin::test {

// The text of a dotted key as the shipped en-US translation file holds it, before any argument is
// filled in. A key the file does not hold throws StateError, as the application's strict
// translator fails on it.
inline std::string shippedEnglishText(const std::string& key)
{
    static const Json texts = [] {
        std::ifstream file(FERROLIN_ASSETS_DIR "/translations/en-US.json");
        return parseJson(std::string(std::istreambuf_iterator<char>(file), {}));
    }();
    const Json* node = &texts;
    for (const std::string& part : split(key, ".")) {
        if (!node->is_object() || !node->contains(part)) {
            throw StateError("Missing translation \"" + key + "\"");
        }
        node = &node->at(part);
    }
    if (!node->is_string()) {
        throw StateError("Missing translation \"" + key + "\"");
    }
    return node->get<std::string>();
}

}  // namespace ferrolin::test
