#include "services/platform/app_review_requester.h"

#include <exception>

namespace ferrolin {

void requestAppReview(AppReviewRequester& requester, bool directDownloadMacOS)
{
    if (directDownloadMacOS) {
        return;
    }
    try {
        if (requester.isAvailable()) {
            requester.requestReview();
        }
    } catch (const std::exception&) {
        // A review prompt is a courtesy: its failure changes nothing about the write.
    }
}

}  // namespace ferrolin
