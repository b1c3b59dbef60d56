#pragma once

#include <functional>
#include <map>
#include <string>

namespace ferrolin {

// Looks up a message key with named arguments in the current locale.
using MessageTranslator
    = std::function<std::string(const std::string& key, const std::map<std::string, std::string>& args)>;

// Until a localisation layer is connected, rows carry the message key itself.
[[nodiscard]] std::string untranslatedMessage(const std::string& key, const std::map<std::string, std::string>& args);

}  // namespace ferrolin
