#include "logic/connection_bulk_import_service.h"

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/text.h"
#include "logic/connections/default_account_label.h"
#include "models/text_limits.h"

namespace ferrolin {
namespace {

constexpr const char* kSeveralPrimariesKey = "connections.import_several_primaries";

using Keys = std::span<const std::string_view>;

constexpr std::string_view kLabelKeys[]{"label", "name", "accountLabel", "account_label"};
constexpr std::string_view kApiKeyIdKeys[]{"apiKeyId", "api_key_id", "keyId", "key_id"};
constexpr std::string_view kIssuerIdKeys[]{"issuerId", "issuer_id"};
constexpr std::string_view kPrivateKeyKeys[]{"privateKey", "private_key"};
constexpr std::string_view kServiceAccountKeys[]{"serviceAccountJson", "service_account_json", "jsonKey", "json_key"};
constexpr std::string_view kPrimaryKeys[]{"isPrimary", "is_primary"};

constexpr const char* kPlaceholderPem
    = "-----BEGIN PRIVATE KEY-----\nPASTE_PRIVATE_KEY_HERE\n-----END PRIVATE KEY-----";

// A value as text: texts as they are, numbers and booleans in their JSON form.
std::string textOf(const Json& value)
{
    if (value.is_string()) {
        return value.get<std::string>();
    }
    if (const std::optional<std::string> number = textOrNumber(value)) {
        return *number;
    }
    return compactText(value);
}

// The first of the keys whose value, as trimmed text, is not empty.
std::optional<std::string> readText(const Json& row, Keys keys)
{
    for (const std::string_view key : keys) {
        if (const Json* value = presentValue(row, key)) {
            std::string text = trim(textOf(*value));
            if (!text.empty()) {
                return text;
            }
        }
    }
    return std::nullopt;
}

// A key file pasted as an object stays readable: written back with the template's indentation.
std::optional<std::string> readKeyFile(const Json& row)
{
    for (const std::string_view key : kServiceAccountKeys) {
        const Json* value = presentValue(row, key);
        if (value == nullptr) {
            continue;
        }
        if (value->is_object() || value->is_array()) {
            return value->dump(2);
        }
        std::string text = trim(textOf(*value));
        if (!text.empty()) {
            return text;
        }
    }
    return std::nullopt;
}

// Only the first key present counts, so an explicit empty list is not overridden by an alias.
std::vector<std::string> readPackageNames(const Json& row)
{
    const Json* value = firstPresent(row, {"packageNames", "package_names", "packages"});
    if (value == nullptr) {
        return {};
    }
    std::vector<std::string> names;
    const auto add = [&](std::string_view text) {
        std::string name = trim(text);
        if (!name.empty()) {
            names.push_back(std::move(name));
        }
    };
    if (value->is_array()) {
        for (const Json& item : *value) {
            add(textOf(item));
        }
    } else {
        for (const std::string& part : split(textOf(*value), ",")) {
            add(part);
        }
    }
    return names;
}

bool readPrimary(const Json& row)
{
    for (const std::string_view key : kPrimaryKeys) {
        const Json* value = presentValue(row, key);
        if (value == nullptr) {
            continue;
        }
        if (value->is_boolean()) {
            return value->get<bool>();
        }
        if (value->is_string()) {
            const std::string text = toLowerAscii(trim(value->get<std::string>()));
            if (text == "true" || text == "false") {
                return text == "true";
            }
        }
    }
    return false;
}

[[noreturn]] void failMissing(std::size_t row, std::string_view key)
{
    throw FormatError("Connection row " + std::to_string(row) + " is missing \"" + std::string(key) + "\".");
}

std::string required(const std::optional<std::string>& value, std::size_t row, std::string_view key)
{
    if (!value) {
        failMissing(row, key);
    }
    return *value;
}

// The decoder's own message quotes the text around the fault, which may be a private key.
Json decode(std::string_view text)
{
    try {
        return parseJson(text);
    } catch (const JsonSyntaxError& error) {
        const std::string_view read = text.substr(0, std::min(text.size(), error.position()));
        const std::size_t lineStart = read.rfind('\n');
        const std::size_t line = static_cast<std::size_t>(std::count(read.begin(), read.end(), '\n')) + 1;
        const std::size_t column = lineStart == std::string_view::npos ? read.size() : read.size() - lineStart - 1;
        throw FormatError("Invalid JSON format at line " + std::to_string(line) + ", column " + std::to_string(column)
                          + ".");
    }
}

std::vector<Json> readConnectionEntries(std::string_view text, StorePlatform expected)
{
    const Json root = decode(text);
    const Json* rows = nullptr;
    if (root.is_array()) {
        rows = &root;
    } else if (root.is_object()) {
        if (const Json* platform = presentValue(root, "platform")) {
            const std::string written = textOf(*platform);
            const std::string given = toLowerAscii(trim(written));
            if (!given.empty() && given != name(expected)) {
                throw FormatError("Template platform \"" + written + "\" does not match " + std::string(name(expected))
                                  + ".");
            }
        }
        rows = presentValue(root, "connections");
        if (rows == nullptr || !rows->is_array()) {
            throw FormatError("Invalid JSON format. Expected a \"connections\" array.");
        }
    } else {
        throw FormatError("Invalid JSON format. Expected an object or an array.");
    }
    if (rows->empty()) {
        throw FormatError("No connection entries found in the JSON file.");
    }
    std::vector<Json> entries;
    for (const Json& row : *rows) {
        if (!row.is_object()) {
            throw FormatError("Connection row " + std::to_string(entries.size() + 1) + " must be a JSON object.");
        }
        entries.push_back(row);
    }
    return entries;
}

// A row without a name gets the default name, stored as data so that it reads in the language of
// the day it is shown.
std::string labelOf(const Json& row, std::size_t number)
{
    std::string label = readText(row, kLabelKeys).value_or(storedDefaultAccountLabel(number));
    if (!fitsLength(label, kMaxLabelLength)) {
        throw ConnectionLabelTooLongError(number);
    }
    return label;
}

// Every row read into a draft by `readRow(row, number)`, and the warning about several primaries
// (the key of its text).
template <typename Draft, typename ReadRow>
ConnectionBulkParseResult<Draft> parseRows(std::string_view text, StorePlatform platform, ReadRow readRow)
{
    ConnectionBulkParseResult<Draft> result;
    std::size_t primaries = 0;
    for (const Json& row : readConnectionEntries(text, platform)) {
        result.drafts.push_back(readRow(row, result.drafts.size() + 1));
        primaries += result.drafts.back().isPrimary ? 1U : 0U;
    }
    if (primaries > 1) {
        result.warnings.emplace_back(kSeveralPrimariesKey);
    }
    return result;
}

}  // namespace

ConnectionLabelTooLongError::ConnectionLabelTooLongError(std::size_t row)
    : FormatError("Connection row " + std::to_string(row) + " has a label longer than "
                  + std::to_string(kMaxLabelLength) + " characters.")
    , row_(row)
{ }

void ConnectionBulkImportService::checkFileSize(std::uint64_t bytes) const
{
    if (bytes > kMaxFileBytes) {
        throw FormatError("Import file is larger than 10 MB.");
    }
}

ConnectionBulkParseResult<AppleConnectionImportDraft>
ConnectionBulkImportService::parseAppleJson(std::string_view text) const
{
    checkFileSize(text.size());
    return parseRows<AppleConnectionImportDraft>(text, StorePlatform::apple, [](const Json& row, std::size_t number) {
        AppleConnectionImportDraft draft;
        draft.apiKeyId = required(readText(row, kApiKeyIdKeys), number, "apiKeyId");
        draft.issuerId = required(readText(row, kIssuerIdKeys), number, "issuerId");
        draft.privateKey = required(readText(row, kPrivateKeyKeys), number, "privateKey");
        draft.label = labelOf(row, number);
        draft.isPrimary = readPrimary(row);
        return draft;
    });
}

ConnectionBulkParseResult<GoogleConnectionImportDraft>
ConnectionBulkImportService::parseGoogleJson(std::string_view text) const
{
    checkFileSize(text.size());
    return parseRows<GoogleConnectionImportDraft>(text, StorePlatform::google, [](const Json& row, std::size_t number) {
        GoogleConnectionImportDraft draft;
        draft.serviceAccountJson = required(readKeyFile(row), number, "serviceAccountJson");
        draft.label = labelOf(row, number);
        draft.packageNames = readPackageNames(row);
        draft.isPrimary = readPrimary(row);
        return draft;
    });
}

std::string ConnectionBulkImportService::buildTemplate(StorePlatform platform) const
{
    Json row = Json::object();
    if (platform == StorePlatform::apple) {
        row["label"] = "Apple Account 1";
        row["apiKeyId"] = "ABC123DEFG";
        row["issuerId"] = "00000000-0000-0000-0000-000000000000";
        row["privateKey"] = kPlaceholderPem;
    } else {
        Json keyFile = Json::object();
        keyFile["type"] = "service_account";
        keyFile["project_id"] = "your-project-id";
        keyFile["private_key_id"] = "private-key-id";
        keyFile["private_key"] = kPlaceholderPem;
        keyFile["client_email"] = "your-service-account@your-project-id.iam.gserviceaccount.com";
        keyFile["client_id"] = "123456789012345678901";
        keyFile["auth_uri"] = "https://accounts.google.com/o/oauth2/auth";
        keyFile["token_uri"] = "https://oauth2.googleapis.com/token";
        keyFile["auth_provider_x509_cert_url"] = "https://www.googleapis.com/oauth2/v1/certs";
        keyFile["client_x509_cert_url"] = "https://www.googleapis.com/robot/v1/metadata/x509/"
                                          "your-service-account%40your-project-id.iam.gserviceaccount.com";
        row["label"] = "Google Play Account 1";
        row["serviceAccountJson"] = std::move(keyFile);
        row["packageNames"] = Json::array({"com.example.app"});
    }
    row["isPrimary"] = true;
    Json root = Json::object();
    root["platform"] = std::string(name(platform));
    root["connections"] = Json::array({std::move(row)});
    return root.dump(2);
}

}  // namespace ferrolin
