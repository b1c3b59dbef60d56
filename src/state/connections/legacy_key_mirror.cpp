/*
 * Copies credential values of a store's primary account into fixed single-account keys of the
 * secure token store. mirroredValues pairs each value name with its legacy key: two pairs for
 * Google, and for any other platform the Apple names and legacy keys matched by index. Every read,
 * write and delete is awaited in order, with a liveness check after each.
 */
#include "state/connections/legacy_key_mirror.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "services/security/connection_credential_keys.h"
#include "services/security/secure_token_store.h"

namespace ferrolin {
namespace {

struct MirroredValue {
    const char* valueName;
    const char* legacyKey;
    // Whether an empty value is still a value (an empty package list), or counts as absent.
    bool keepsEmpty;
};

std::vector<MirroredValue> mirroredValues(StorePlatform platform)
{
    if (platform == StorePlatform::google) {
        return {{kGoogleServiceAccountName, kGoogleServiceAccountLegacyKey, false},
                {kGooglePackagesName, kGooglePackagesLegacyKey, true}};
    }
    std::vector<MirroredValue> values;
    // Relies on the two Apple arrays being paired by index; at() throws if the keys array is
    // shorter.
    for (std::size_t i = 0; i < kAppleCredentialNames.size(); ++i) {
        values.push_back({kAppleCredentialNames.at(i), kAppleLegacyCredentialKeys.at(i), false});
    }
    return values;
}

}  // namespace

LegacyKeyMirror::LegacyKeyMirror(SecureTokenStore& store)
    : store_(store)
{ }

QCoro::Task<> LegacyKeyMirror::fromValues(StorePlatform platform, Values values)
{
    const Liveness::Token alive = liveness_.token();
    for (const MirroredValue& each : mirroredValues(platform)) {
        const auto given = std::find_if(values.begin(), values.end(),
                                        [&each](const auto& value) { return value.first == each.valueName; });
        // A value that is missing, or empty where emptiness counts as absent, leaves its old
        // legacy key in place; fromPrimary deletes it instead.
        if (given != values.end() && (each.keepsEmpty || !given->second.empty())) {
            co_await store_.saveToken(each.legacyKey, given->second);
            alive.check();
        }
    }
}

QCoro::Task<> LegacyKeyMirror::fromPrimary(StorePlatform platform, std::string connectionId)
{
    const Liveness::Token alive = liveness_.token();
    const std::vector<MirroredValue> mirrored = mirroredValues(platform);
    std::vector<std::optional<std::string>> values;
    // All values are read before any key is written, so a failed read leaves every legacy key as
    // it was.
    for (const MirroredValue& each : mirrored) {
        values.push_back(co_await store_.readConnectionToken(connectionId, each.valueName, platform));
        alive.check();
    }
    for (std::size_t i = 0; i < mirrored.size(); ++i) {
        const std::optional<std::string>& value = values[i];
        if (value && (mirrored[i].keepsEmpty || !value->empty())) {
            co_await store_.saveToken(mirrored[i].legacyKey, *value);
        } else {
            co_await store_.deleteToken(mirrored[i].legacyKey);
        }
        alive.check();
    }
}

QCoro::Task<> LegacyKeyMirror::clear(StorePlatform platform)
{
    const Liveness::Token alive = liveness_.token();
    for (const MirroredValue& each : mirroredValues(platform)) {
        co_await store_.deleteToken(each.legacyKey);
        alive.check();
    }
}

}  // namespace ferrolin
