#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/errors.h"
#include "models/connection_import_draft.h"
#include "models/pricing_enums.h"

namespace ferrolin {

// A row whose label is longer than kMaxLabelLength: "Connection row <n> has a label longer than
// 100 characters."
class ConnectionLabelTooLongError : public FormatError {
public:
    explicit ConnectionLabelTooLongError(std::size_t row);
    [[nodiscard]] std::size_t row() const { return row_; }

private:
    std::size_t row_;
};

// The file format for adding many store accounts at once: a JSON array of account rows, or an
// object {"platform": …, "connections": […]}. Stateless; every instance behaves the same.
//
// Import files hold private keys, so no message of this service quotes the file: a text that is
// not JSON fails with its position only.
class ConnectionBulkImportService {
public:
    // A bound far above any real list of accounts, so that a wrong or hostile file is refused
    // rather than read into memory.
    static constexpr std::uint64_t kMaxFileBytes = 10ULL * 1024 * 1024;

    // Refuses a file before it is read, from the size its picker reports: FormatError "Import
    // file is larger than 10 MB." above kMaxFileBytes.
    void checkFileSize(std::uint64_t bytes) const;

    // Every problem throws FormatError and gives no drafts: checkFileSize()'s error, the file is
    // not JSON, the root or a row has the wrong shape, the platform differs, no rows, or a row
    // lacks a required value ("Connection row <n> is missing \"<key>\"."), or a row's label is
    // longer than the form allows (ConnectionLabelTooLongError).
    [[nodiscard]] ConnectionBulkParseResult<AppleConnectionImportDraft> parseAppleJson(std::string_view text) const;
    [[nodiscard]] ConnectionBulkParseResult<GoogleConnectionImportDraft> parseGoogleJson(std::string_view text) const;

    // The file a user downloads and fills in: one sample row, two-space indentation.
    [[nodiscard]] std::string buildTemplate(StorePlatform platform) const;
};

}  // namespace ferrolin
