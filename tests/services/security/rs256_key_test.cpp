/*
 * Tests that Rs256Key loads an RSA private key from PEM and signs compact JWS tokens that verify
 * with the matching public key. It also checks that bad input is refused with a FormatException
 * whose text holds no excerpt of the key body. One generated key is shared by both tests.
 */
#include "services/security/rs256_key.h"

#include <string>

#include <gtest/gtest.h>

#include "fakes/test_ec_key.h"
#include "fakes/test_rsa_key.h"
#include "foundation/base64.h"
#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/text.h"
#include "services/security/compact_jws.h"

namespace ferrolin {
namespace {

// A function-local static is generated on first use, and both tests then use this same key.
const TestRsaKey& rsaKey()
{
    static const TestRsaKey key = TestRsaKey::generate();
    return key;
}

// Any std::exception is turned into text with errorText; a PEM that loads gives the marker
// instead.
std::string failureOf(std::string_view pem)
{
    try {
        (void)Rs256Key::fromPem(pem);
    } catch (const std::exception& e) {
        return errorText(e);
    }
    return "<no failure>";
}

TEST(Rs256Key, CompactJwsVerifiesWithThePublicKey)
{
    const Rs256Key key = Rs256Key::fromPem(rsaKey().privatePem);
    const Json header{{"alg", "RS256"}, {"typ", "JWT"}};
    const Json claims{{"iss", "svc@example.iam.gserviceaccount.com"}, {"iat", 1767225600}};
    const std::string jws = compactJwsRs256(header, claims, key);

    // A compact JWS has three dot-separated parts: header, claims and signature.
    const std::vector<std::string> parts = split(jws, ".");
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(base64Decode(parts[0]), R"({"alg":"RS256","typ":"JWT"})");
    EXPECT_EQ(base64Decode(parts[1]), R"({"iss":"svc@example.iam.gserviceaccount.com","iat":1767225600})");
    // The token carries no base64 padding.
    EXPECT_FALSE(contains(jws, "="));
    const std::string signature = base64Decode(parts[2]).value_or("");
    // An RSA signature is as long as the modulus, so 256 bytes means a 2048-bit key.
    EXPECT_EQ(signature.size(), 256u);
    EXPECT_TRUE(verifyRs256(rsaKey().publicPem, parts[0] + "." + parts[1], signature));
    // The same signature fails over a different signing input, so it is bound to the header and
    // claims.
    EXPECT_FALSE(verifyRs256(rsaKey().publicPem, parts[0] + "." + parts[0], signature));
}

TEST(Rs256Key, RefusalsNameTheProblemWithoutKeyMaterial)
{
    const std::string body = rsaKey().privateKeyBody();
    std::string corrupted = rsaKey().privatePem;
    // The first 40 characters of the key body are overwritten with 'A'. The PEM framing stays
    // intact, so the failure comes from the body rather than the markers.
    corrupted.replace(corrupted.find(body.substr(0, 40)), 40, std::string(40, 'A'));
    struct Case {
        std::string name;
        std::string pem;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"elliptic-curve key", TestEcKey::generateP256().privatePem, "FormatException: Private key is not an RSA key"},
        {"no PEM at all", "not a key", "FormatException: Cannot read private key: "},
        {"corrupted body", corrupted, "FormatException: Cannot read private key: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string failure = failureOf(c.pem);
        EXPECT_TRUE(startsWith(failure, c.expected)) << failure;
        // A 16-character window moves 8 characters at a time, so any excerpt of the body that long
        // shows up. For a 1600-character body the windows start at 0, 8, up to 1584.
        for (std::size_t at = 0; at + 16 <= body.size(); at += 8) {
            EXPECT_FALSE(contains(failure, body.substr(at, 16))) << failure;
        }
    }
}

}  // namespace
}  // namespace ferrolin
