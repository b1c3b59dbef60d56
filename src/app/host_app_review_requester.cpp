/*
 * Asks the host program, over its in-app review channel, whether a review prompt can be shown and
 * asks it to show one. Both calls pass an empty argument.
 */
#include "app/host_app_review_requester.h"

#include <QString>

#include "app/app_host.h"

namespace ferrolin {
namespace {

constexpr const char* kInAppReviewChannel = "plugins/in_app_review";

}  // namespace

HostAppReviewRequester::HostAppReviewRequester(AppHost& host)
    : host_(host)
{ }

bool HostAppReviewRequester::isAvailable()
{
    return host_.invokeMethod(QString::fromLatin1(kInAppReviewChannel), QStringLiteral("isAvailable"), QString())
        == HostAnswer::success;
}

// The host's answer is discarded, so the caller never learns whether the prompt appeared.
void HostAppReviewRequester::requestReview()
{
    (void)host_.invokeMethod(QString::fromLatin1(kInAppReviewChannel), QStringLiteral("requestReview"), QString());
}

}  // namespace ferrolin
