#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/app_connection.h"
#include "models/pricing_enums.h"

namespace ferrolin {

// The connected accounts of one store as its form lists them: the primary first, then the most
// recently created.
[[nodiscard]] std::vector<AppConnection> listedAccounts(const std::vector<AppConnection>& connections,
                                                        StorePlatform platform);

// The accounts whose label or account identifier holds the query (trimmed, compared without
// regard to case); every account for a blank query.
[[nodiscard]] std::vector<AppConnection> filterAccounts(const std::vector<AppConnection>& accounts,
                                                        std::string_view query);

// The account list offers a search only when there is something to choose between.
[[nodiscard]] bool showsAccountSearch(std::size_t listedCount);

// The row of an import file that becomes its store's primary: the first one marked, if any.
[[nodiscard]] std::optional<std::size_t> preferredPrimaryIndex(const std::vector<bool>& primaryFlags);

// A text input after a paste: the text and where the caret lands. Positions count UTF-16 code
// units, as the input counts them; a negative bound means "no selection" and pastes at the end.
struct PastedText {
    std::u16string text;
    int caret = 0;

    bool operator==(const PastedText&) const = default;
};
[[nodiscard]] PastedText insertTextAtSelection(std::u16string_view text, int selectionStart, int selectionEnd,
                                               std::u16string_view inserted);

// The trimmed "client_email" of a service-account key; empty when the text is not a JSON object
// or holds no e-mail. Never throws.
[[nodiscard]] std::string extractEmail(std::string_view serviceAccountJson);

// The label a new Google Play account gets: the typed one, else the local part of the key's
// e-mail, else none (the caller then numbers a default label).
[[nodiscard]] std::optional<std::string> googleAccountLabel(std::string_view typedLabel, std::string_view email);

}  // namespace ferrolin
