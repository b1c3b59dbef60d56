/*
 * Builds both tables by expanding the one FERROLIN_LOCALIZATION_KEYS list, so each enumerator and
 * its dotted text sit at the same position in their tables.
 */
#include "utils/localization_keys.h"

namespace ferrolin {

const std::array<LocalizationKeys, localizationKeyCount>& allLocalizationKeys()
{
    static constexpr std::array<LocalizationKeys, localizationKeyCount> keys{
#define FERROLIN_LOCALIZATION_KEY_ENTRY(name, key) LocalizationKeys::name,
        FERROLIN_LOCALIZATION_KEYS(FERROLIN_LOCALIZATION_KEY_ENTRY)
#undef FERROLIN_LOCALIZATION_KEY_ENTRY
    };
    return keys;
}

std::string_view dottedKey(LocalizationKeys key)
{
    static constexpr std::array<std::string_view, localizationKeyCount> keys{
#define FERROLIN_LOCALIZATION_KEY_TEXT(name, key) std::string_view{key},
        FERROLIN_LOCALIZATION_KEYS(FERROLIN_LOCALIZATION_KEY_TEXT)
#undef FERROLIN_LOCALIZATION_KEY_TEXT
    };
    // The lookup relies on each key's value being its position in the list; at() throws
    // std::out_of_range for a value past the end.
    return keys.at(static_cast<std::size_t>(key));
}

}  // namespace ferrolin
