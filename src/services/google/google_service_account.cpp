/*
 * Reads a Google service-account key file. decodeServiceAccountJson parses the text and keeps
 * parser errors from quoting the file's content. serviceAccountFromJson then checks the type,
 * requires the e-mail, client id and private key, loads the key, and derives the cache key from
 * the e-mail and the raw text. That is why the caller passes the decoded Json and the original
 * text together.
 */
#include "services/google/google_service_account.h"

#include "foundation/crypto.h"
#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/text.h"

namespace ferrolin {
namespace {

constexpr std::string_view kServiceAccountType = "service_account";

// nlohmann's text reads "[json.exception.parse_error.101] parse error at line 1, column 9:
// syntax error while parsing … - <reason>; last read: '<input>'…"; everything from the quote
// of the input on is dropped.
std::string withoutInputExcerpt(std::string_view parserText)
{
    if (const std::size_t prefixEnd = parserText.find("] ");
        parserText.starts_with("[json.exception.") && prefixEnd != std::string_view::npos) {
        // Drops the "[json.exception.parse_error.101] " tag; 2 is the length of "] ".
        parserText.remove_prefix(prefixEnd + 2);
    }
    // Without "; last read:" find gives npos, and substr then keeps the whole text.
    return std::string(parserText.substr(0, parserText.find("; last read:")));
}

std::string requireText(const Json& keyFile, std::string_view key)
{
    // An absent member reads as "", so missing and blank members raise the same error.
    std::string value = trim(optionalString(keyFile, key).value_or(""));
    if (value.empty()) {
        throw FormatError("Service account JSON is missing \"" + std::string(key) + "\"");
    }
    return value;
}

Rs256Key readKey(const std::string& pem)
{
    try {
        return Rs256Key::fromPem(pem);
    } catch (const Error& e) {
        // Only the key error's message is kept, reported as FormatError like every other defect in
        // the key file.
        throw FormatError("Service account private_key is unusable: " + e.message());
    }
}

}  // namespace

Json decodeServiceAccountJson(std::string_view text)
{
    Json keyFile;
    try {
        keyFile = parseJson(text);
    } catch (const JsonSyntaxError& e) {
        throw FormatError("Service account JSON is not valid: " + withoutInputExcerpt(e.message()));
    } catch (const FormatError& e) {
        // Nesting too deep or a number out of range: no text of the file is quoted.
        throw FormatError("Service account JSON is not valid: " + e.message());
    }
    if (!keyFile.is_object()) {
        throw FormatError("Service account JSON is not an object");
    }
    return keyFile;
}

GoogleServiceAccount serviceAccountFromJson(const Json& keyFile, std::string_view keyFileText)
{
    // A missing "type" compares unequal to the text, so it is refused as well.
    if (optionalString(keyFile, "type") != kServiceAccountType) {
        throw FormatError("Service account JSON \"type\" is not \"service_account\"");
    }
    std::string clientEmail = requireText(keyFile, "client_email");
    std::string clientId = requireText(keyFile, "client_id");
    Rs256Key key = readKey(requireText(keyFile, "private_key"));
    std::string cacheKey = clientEmail + "|" + sha256Hex(keyFileText);
    return GoogleServiceAccount{.clientEmail = std::move(clientEmail),
                                .clientId = std::move(clientId),
                                .projectId = trim(optionalString(keyFile, "project_id").value_or("")),
                                .key = std::move(key),
                                .cacheKey = std::move(cacheKey)};
}

}  // namespace ferrolin
