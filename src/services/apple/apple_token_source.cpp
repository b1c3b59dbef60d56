/*
 * Holds the bearer token of one operation and signs a new one when needed. The constructor signs
 * once and keeps that token as first_, the key callers go on passing, while current_ moves on with
 * each renewal. current() renews when the token's exp claim is under kRenewBefore seconds away,
 * and renewAfterUnauthorized allows one extra renewal per source.
 */
#include "services/apple/apple_token_source.h"

#include <vector>

#include "foundation/base64.h"
#include "foundation/clock.h"
#include "foundation/json.h"
#include "foundation/text.h"

namespace ferrolin {

AppleTokenSource::AppleTokenSource(const Clock& clock, Sign sign)
    : clock_(clock)
    , sign_(std::move(sign))
{
    renew();
    first_ = current_;
}

void AppleTokenSource::renew()
{
    current_ = sign_();
    expiresAt_ = expiresAt(current_);
}

const std::string& AppleTokenSource::current()
{
    const std::int64_t now = clock_.now().microsecondsSinceEpoch() / 1'000'000;
    // A token whose expiry cannot be read is never renewed here; e.g. exp 1000 at now 945 leaves
    // 55 < 60, so a new token is signed.
    if (expiresAt_ && *expiresAt_ - now < kRenewBefore.count()) {
        renew();
    }
    return current_;
}

bool AppleTokenSource::renewAfterUnauthorized()
{
    if (renewedAfterUnauthorized_) {
        return false;
    }
    renewedAfterUnauthorized_ = true;
    renew();
    return true;
}

std::optional<std::int64_t> AppleTokenSource::expiresAt(std::string_view token)
{
    const std::vector<std::string> parts = split(token, ".");
    if (parts.size() != 3) {
        return std::nullopt;
    }
    const std::optional<std::string> claims = base64Decode(parts[1]);
    if (!claims) {
        return std::nullopt;
    }
    try {
        const Json parsed = parseJson(*claims);
        const Json* exp = presentValue(parsed, "exp");
        if (exp != nullptr && exp->is_number_integer()) {
            return exp->get<std::int64_t>();
        }
    } catch (const std::exception&) {
        // An unreadable token is sent as it is.
    }
    return std::nullopt;
}

}  // namespace ferrolin
