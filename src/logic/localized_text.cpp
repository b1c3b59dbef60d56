/*
 * Picks the text for a locale by trying folders from most to least specific: the full locale tag,
 * then its bare language when that differs, then the English file with no language folder. A
 * missing localized file counts as absent, so the search goes on, while a missing English file
 * throws to the caller.
 */
#include "logic/localized_text.h"

#include <optional>
#include <vector>

#include "foundation/asset_bundle.h"
#include "foundation/errors.h"

namespace ferrolin {

namespace {

// Cuts the tag at its first '-' or '_', so "pt-BR" and "pt_BR" both give "pt", and a tag with
// neither is its own language.
std::string languageOf(std::string_view locale)
{
    const std::size_t dash = locale.find_first_of("-_");
    return std::string(locale.substr(0, dash));
}

std::optional<std::string> loadIfShipped(const AssetBundle& assets, const std::string& key)
{
    try {
        return assets.loadString(key);
    } catch (const AssetError&) {
        // Most languages ship no text of their own; the English one stands in.
        return std::nullopt;
    }
}

}  // namespace

LocalizedText loadLocalizedText(const AssetBundle& assets, std::string_view folder, std::string_view name,
                                std::string_view locale)
{
    const std::string base(folder);
    const std::string file = std::string(name) + ".txt";
    const std::string language = languageOf(locale);
    // An empty locale and every English one go straight to the English file, so "en-GB" never
    // looks in an "en-GB" folder.
    if (!locale.empty() && language != "en") {
        std::vector<std::string> folders{std::string(locale)};
        if (language != locale) {
            folders.push_back(language);
        }
        for (const std::string& own : folders) {
            if (std::optional<std::string> text = loadIfShipped(assets, base + "/" + own + "/" + file)) {
                return LocalizedText{.text = std::move(*text), .translated = true};
            }
        }
    }
    // The English file counts as translated only for English locales; an empty locale gives
    // language "", so its text is marked untranslated.
    return LocalizedText{.text = assets.loadString(base + "/" + file), .translated = language == "en"};
}

}  // namespace ferrolin
