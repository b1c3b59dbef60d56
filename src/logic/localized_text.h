#pragma once

#include <string>
#include <string_view>

namespace ferrolin {

class AssetBundle;

// A shipped text that can come in the user's language, such as a help topic or a legal text.
struct LocalizedText {
    std::string text;
    // False when no text of the locale's language ships and the English one stands in for it;
    // the page then says so rather than showing English silently.
    bool translated = false;

    bool operator==(const LocalizedText&) const = default;
};

// Reads `<folder>/<name>.txt` in the language of `locale` (a BCP 47 tag such as "pt-BR"): the
// locale's own `<folder>/<locale>/<name>.txt`, else the one of its language
// (`<folder>/<language>/<name>.txt`, shared by "es-ES" and "es-MX"), else the English
// `<folder>/<name>.txt`, which is the translation of every English locale. Throws AssetError
// when not even the English text ships.
[[nodiscard]] LocalizedText loadLocalizedText(const AssetBundle& assets, std::string_view folder, std::string_view name,
                                              std::string_view locale);

}  // namespace ferrolin
