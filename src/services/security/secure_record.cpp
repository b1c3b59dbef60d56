/*
 * Builds and reads the sealed text of one credential. sealSecureRecord encrypts with AES-256-GCM,
 * puts base64 of the nonce, ciphertext and tag into a JSON object, and writes kSecureRecordPrefix
 * followed by base64 of that JSON. parseSecureRecord undoes both base64 layers, and
 * openSecureRecord checks the tag and decrypts. The key for both comes from
 * secureStoreKeyFromSeed, a SHA-256 over the fixed label, "::" and the seed. Every parse failure
 * throws the same message, which carries nothing of the stored text.
 */
#include "services/security/secure_record.h"

#include <optional>

#include "foundation/aes_gcm.h"
#include "foundation/base64.h"
#include "foundation/crypto.h"
#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/text.h"

namespace ferrolin {
namespace {

// 41 ASCII characters; part of every key ever derived, so it never changes.
constexpr std::string_view kKeyContextLabel = "ferrolin/secure-token-store/aes-256-gcm/1";
static_assert(kKeyContextLabel.size() == 41);

FormatError unreadableRecord()
{
    return FormatError("The stored credential record is not readable");
}

// A missing member reads as empty, so a record without a mac still parses and then fails
// authentication in openSecureRecord. A member that is not a string, or not base64, throws.
std::string decodeMember(const Json& object, const char* name)
{
    const auto found = object.find(name);
    if (found == object.end()) {
        return {};
    }
    if (!found->is_string()) {
        throw unreadableRecord();
    }
    std::optional<std::string> bytes = base64Decode(found->get_ref<const std::string&>());
    if (!bytes) {
        throw unreadableRecord();
    }
    return std::move(*bytes);
}

}  // namespace

bool isSecureRecord(std::string_view storedText)
{
    return startsWith(storedText, kSecureRecordPrefix);
}

bool isLegacyPlainValue(std::string_view storedText)
{
    // Example: "  ENC-v2:x" trims and lowers to "enc-v2:x", so it does not count as legacy;
    // "token123" does.
    return !startsWith(toLowerAscii(trim(storedText)), "enc-");
}

std::string secureStoreKeyFromSeed(std::string_view seed)
{
    // The digest bytes serve directly as the 32-byte AES-256 key.
    return sha256Raw(std::string(kKeyContextLabel) + "::" + std::string(seed));
}

std::string sealSecureRecord(std::string_view key, std::string_view nonce, std::string_view plaintext)
{
    const AesGcmSealed sealed = aes256GcmEncrypt(key, nonce, plaintext);
    Json record = Json::object();
    record["nonce"] = base64Encode(nonce);
    record["cipherText"] = base64Encode(sealed.cipherText);
    record["mac"] = base64Encode(sealed.tag);
    return std::string(kSecureRecordPrefix) + base64Encode(record.dump());
}

SecureRecord parseSecureRecord(std::string_view storedText)
{
    if (!isSecureRecord(storedText)) {
        throw unreadableRecord();
    }
    const std::optional<std::string> jsonText = base64Decode(storedText.substr(kSecureRecordPrefix.size()));
    if (!jsonText) {
        throw unreadableRecord();
    }
    // Parsing here throws no exception on malformed JSON. The result is then not an object and
    // leads to the same unreadableRecord error.
    const Json object = Json::parse(*jsonText, nullptr, false);
    if (!object.is_object()) {
        throw unreadableRecord();
    }
    SecureRecord record;
    record.nonce = decodeMember(object, "nonce");
    record.cipherText = decodeMember(object, "cipherText");
    record.mac = decodeMember(object, "mac");
    return record;
}

std::string openSecureRecord(std::string_view key, const SecureRecord& record)
{
    // A nonce of another size never came from this store; refuse it rather than let the cipher
    // reject it as a programming error.
    std::optional<std::string> plaintext = record.nonce.size() == kAesGcmNonceSize
        ? aes256GcmDecrypt(key, record.nonce, record.cipherText, record.mac)
        : std::nullopt;
    if (!plaintext) {
        throw FormatError("The stored credential record failed authentication");
    }
    return std::move(*plaintext);
}

}  // namespace ferrolin
