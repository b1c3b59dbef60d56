/*
 * Tests how connection tokens are keyed and stored. connectionTokenKey joins "connection", the
 * platform, the connection id and the value name; the name is trimmed, lowercased and has spaces
 * replaced with underscores, while the id is kept as given. The in-memory store saves and reads
 * under that key.
 */
#include <gtest/gtest.h>

#include "fakes/in_memory_secure_token_store.h"
#include "fakes/task_test_support.h"

namespace ferrolin {
namespace {

TEST(SecureTokenStore, ConnectionTokenKeyNormalisesTheValueName)
{
    EXPECT_EQ(SecureTokenStore::connectionTokenKey("abc", " Service Account Json ", StorePlatform::google),
              "connection.google.abc.service_account_json");
    // The id keeps its surrounding spaces; only the value name is normalised.
    EXPECT_EQ(SecureTokenStore::connectionTokenKey(" id ", "KEY_ID", StorePlatform::apple),
              "connection.apple. id .key_id");
}

TEST(SecureTokenStore, ConnectionTokensUseTheConnectionKey)
{
    InMemorySecureTokenStore store;
    waitFor(store.saveConnectionToken("c1", "Private Key", StorePlatform::apple, "pem"));

    EXPECT_EQ(store.values(), (std::map<std::string, std::string>{{"connection.apple.c1.private_key", "pem"}}));
    EXPECT_EQ(waitFor(store.readConnectionToken("c1", "private_key", StorePlatform::apple)), "pem");
    // An unknown connection reads as nullopt. A repeated read still returns the value, so reading
    // does not consume it.
    EXPECT_EQ(waitFor(store.readConnectionToken("c2", "private_key", StorePlatform::apple)), std::nullopt);
    EXPECT_EQ(waitFor(store.readConnectionToken("c1", "private_key", StorePlatform::apple)), "pem");
}

}  // namespace
}  // namespace ferrolin
