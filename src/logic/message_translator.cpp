/*
 * Serves as a translator that ignores the arguments and returns the key.
 */
#include "logic/message_translator.h"

namespace ferrolin {

std::string untranslatedMessage(const std::string& key, const std::map<std::string, std::string>&)
{
    return key;
}

}  // namespace ferrolin
