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

    bool operator==(const AppleCollectionResult&) const = default;
};

// Follows the "next" links of an App Store Connect collection through the transport's GETs to
// the last page, or fails: a collection is never returned shorter than the store holds it. A
// next link to another host (it would carry the bearer token), to a page already read, or past
// kMaxPages pages, and a page after the first that fails, end the read with IncompleteReadError
// naming the pages and items read; a first page that fails throws its own failure.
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
