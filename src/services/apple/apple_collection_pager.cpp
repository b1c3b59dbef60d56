/*
 * Reads every page of a JSON:API collection by following "links.next", keeping the "data" objects
 * in page order and, when asked, the "included" resources merged by resource key. A failure on the
 * first page propagates unchanged. Any later stop throws IncompleteReadError, counting the pages
 * and items read so far, after logging it as a warning, so a partial collection is never returned.
 * A later stop is a failed page, a next link off the API host, a link already requested, or
 * reaching kMaxPages.
 */
#include "services/apple/apple_collection_pager.h"

#include <map>
#include <optional>
#include <set>

#include "foundation/log.h"
#include "services/apple/apple_log.h"
#include "services/apple/apple_transport.h"
#include "services/apple/json_api_members.h"
#include "services/support/incomplete_read_error.h"
#include "services/support/task_helpers.h"

namespace ferrolin {
namespace {

constexpr std::string_view kLog = kAppleLogComponent;

// Gives none when "links" or "next" is missing, is not a string, or is empty; any of these ends
// paging normally.
std::optional<std::string> nextLink(const Json& page)
{
    const Json* links = presentValue(page, "links");
    if (links == nullptr || !links->is_object()) {
        return std::nullopt;
    }
    const Json* next = presentValue(*links, "next");
    if (next == nullptr || !next->is_string() || next->get<std::string>().empty()) {
        return std::nullopt;
    }
    return next->get<std::string>();
}

// Merges the "included" resources of one page into the gathered ones, keeping first positions.
class IncludedCollector {
public:
    void add(const Json& includedValue)
    {
        // A resource with no key is dropped. A repeated key overwrites the earlier entry in its
        // first slot, so later pages win on content while order follows first appearance: A,B then
        // B',C gives A,B',C.
        for (Json& resource : AppleTransport::normalizeIncluded(includedValue)) {
            const std::optional<std::string> key = resourceKey(resource);
            if (!key) {
                continue;
            }
            const auto [position, inserted] = positions_.emplace(*key, resources_.size());
            if (inserted) {
                resources_.push_back(std::move(resource));
            } else {
                resources_[position->second] = std::move(resource);
            }
        }
    }
    // Moves the resources out, leaving the collector empty.
    [[nodiscard]] std::vector<Json> take() { return std::move(resources_); }

private:
    std::map<std::string, std::size_t> positions_;
    std::vector<Json> resources_;
};

}  // namespace

AppleCollectionPager::AppleCollectionPager(AppleTransport& transport)
    : transport_(transport)
{ }

QCoro::Task<AppleCollectionResult> AppleCollectionPager::collectPages(std::string token, std::string path,
                                                                      QueryParameters queryParameters,
                                                                      StatusCodes allowedStatusCodes, bool withIncluded)
{
    // The pager lives inside the transport: the transport's GETs end with OwnerDestroyedError
    // once it is gone, so the loop never resumes on a destroyed pager.
    std::vector<Json> data;
    IncludedCollector included;
    // Holds every URI fetched, starting with the first built one, so a next link pointing back to
    // any of them is caught as a loop.
    std::set<std::string> requested;
    int pages = 0;
    std::string uri = transport_.buildUri(path, queryParameters, false);
    const auto stopped = [&](IncompleteReadError::Stop stop, std::exception_ptr failure = nullptr) {
        IncompleteReadError error(path, pages, data.size(), stop, kMaxPages, std::move(failure));
        logWarning(kLog, error.message());
        return error;
    };
    while (true) {
        requested.insert(uri);
        // The page is this loop's own copy, so its items move instead of being copied again.
        Json page;
        std::exception_ptr failure;
        try {
            page = co_await transport_.getJsonFromUri(allowedStatusCodes, path, token, uri);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // Nothing read yet: the first page's own failure says all there is to say.
            if (pages == 0 || isOwnerDestroyed(failure)) {
                // An owner-destroyed failure is also rethrown as is, so teardown is not reported
                // as a partial read.
                std::rethrow_exception(failure);
            }
            throw stopped(IncompleteReadError::Stop::pageFailed, failure);
        }
        ++pages;
        // A page whose "data" is missing or not an array adds nothing, and non-object elements are
        // skipped.
        if (const Json* pageData = presentValue(page, "data"); pageData != nullptr && pageData->is_array()) {
            data.reserve(data.size() + pageData->size());
            for (Json& element : page.at("data")) {
                if (element.is_object()) {
                    data.push_back(std::move(element));
                }
            }
        }
        if (withIncluded) {
            // A page without "included" is passed an empty Json.
            included.add(page.contains("included") ? page.at("included") : Json());
        }
        // The checks below run only when a next link exists, so a collection ending on exactly
        // kMaxPages pages succeeds.
        const std::optional<std::string> next = nextLink(page);
        if (!next) {
            break;
        }
        // The bearer token goes to the API host only.
        if (!transport_.isOnApiHost(*next)) {
            throw stopped(IncompleteReadError::Stop::otherHost);
        }
        // Checked after the host test, so a repeated link on another host is reported as
        // otherHost.
        if (requested.contains(*next)) {
            throw stopped(IncompleteReadError::Stop::loop);
        }
        if (pages == kMaxPages) {
            throw stopped(IncompleteReadError::Stop::pageCap);
        }
        uri = *next;
    }
    co_return AppleCollectionResult{.data = std::move(data), .included = included.take()};
}

}  // namespace ferrolin
