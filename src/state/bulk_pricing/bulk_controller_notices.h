/*
 * Builds the page's notices from a kind and a translation key, with optional counts; the retry
 * notice uses the shared retry key and is an error unless told otherwise.
 */
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "state/bulk_pricing/bulk_pricing_screen_controller.h"

// The notices the bulk pricing controller's files share.

namespace ferrolin::bulk_notices {

inline constexpr const char* kProducts = "bulk_pricing.counts.products";
inline constexpr const char* kRetry = "feature_ux.preview.retry";

inline BulkNotice notice(BulkNotice::Kind kind, std::string key, std::vector<BulkCount> counts = {})
{
    // The title is the key with empty arguments, and the counts are moved in unchanged.
    return {.kind = kind, .title = UserText{std::move(key), {}}, .counts = std::move(counts)};
}

inline BulkNotice retryNotice(BulkNotice::Kind kind = BulkNotice::Kind::error)
{
    return notice(kind, kRetry);
}

}  // namespace ferrolin::bulk_notices
