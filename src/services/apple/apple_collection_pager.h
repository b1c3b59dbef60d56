#pragma once

#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/json.h"
#include "services/apple/apple_request_types.h"

namespace ferrolin {

class AppleTransport;

// All pages of a collection: the "data" objects in page order and the distinct "included"
// resources (by type and id; a later page's copy replaces an earlier one in its place).
struct AppleCollectionResult {
    std::vector<Json> data;
    std::vector<Json> included;
    // More pages remained when the page cap (kMaxPages) stopped the read: the data is partial.
    bool reachedPageCap = false;

    bool operator==(const AppleCollectionResult&) const = default;
};

// Follows the "next" links of an App Store Connect collection through the transport's GETs:
// at most kMaxPages pages, never a link to another host (it would carry the bearer token), and
// never the same page twice.
class AppleCollectionPager {
public:
    static constexpr int kMaxPages = 20;

    // The transport is not owned and must outlive the pager.
    explicit AppleCollectionPager(AppleTransport& transport);

    [[nodiscard]] QCoro::Task<AppleCollectionResult> collectPages(std::string token, std::string path,
                                                                  QueryParameters queryParameters,
                                                                  StatusCodes allowedStatusCodes, bool withIncluded);

private:
    AppleTransport& transport_;
};

}  // namespace ferrolin
