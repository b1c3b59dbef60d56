#pragma once

#include <string>
#include <string_view>

#include "models/connection_import_draft.h"
#include "models/pricing_enums.h"

namespace ferrolin {

// The file format for adding many store accounts at once: a JSON array of account rows, or an
// object {"platform": …, "connections": […]}. Stateless; every instance behaves the same.
//
// Import files hold private keys, so no message of this service quotes the file: a text that is
// not JSON fails with its position only.
class ConnectionBulkImportService {
public:
    // Every problem throws FormatError and gives no drafts: the file is not JSON, the root or a
    // row has the wrong shape, the platform differs, no rows, or a row lacks a required value
    // ("Connection row <n> is missing \"<key>\".").
    [[nodiscard]] ConnectionBulkParseResult<AppleConnectionImportDraft> parseAppleJson(std::string_view text) const;
    [[nodiscard]] ConnectionBulkParseResult<GoogleConnectionImportDraft> parseGoogleJson(std::string_view text) const;

    // The file a user downloads and fills in: one sample row, two-space indentation.
    [[nodiscard]] std::string buildTemplate(StorePlatform platform) const;
};

}  // namespace ferrolin
