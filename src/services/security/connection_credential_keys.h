#pragma once

#include <array>

namespace ferrolin {

// The names of a connection's credential values in the credential store and the single-account
// ("legacy") keys that mirror the primary account of each store. The store clients read them and
// the connections screen writes them, so both take them from here.
inline constexpr std::array<const char*, 3> kAppleCredentialNames{"key_id", "issuer_id", "private_key"};
// In the order of kAppleCredentialNames.
inline constexpr std::array<const char*, 3> kAppleLegacyCredentialKeys{"apple_key_id", "apple_issuer_id",
                                                                       "apple_private_key"};

inline constexpr const char* kGoogleServiceAccountName = "service_account_json";
inline constexpr const char* kGooglePackagesName = "packages";
inline constexpr const char* kGoogleServiceAccountLegacyKey = "google_service_account";
inline constexpr const char* kGooglePackagesLegacyKey = "google_packages";

}  // namespace ferrolin
