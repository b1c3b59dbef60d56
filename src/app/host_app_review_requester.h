#pragma once

#include "services/platform/app_review_requester.h"

namespace ferrolin {

class AppHost;

// The review prompt of the host program's "plugins/in_app_review" channel: available when the
// plugin answers its availability call with success; a program without the plugin answers
// notImplemented, so the prompt is never asked for.
class HostAppReviewRequester final : public AppReviewRequester {
public:
    // The host is not owned and must outlive the requester.
    explicit HostAppReviewRequester(AppHost& host);

    [[nodiscard]] bool isAvailable() override;
    void requestReview() override;

private:
    AppHost& host_;
};

}  // namespace ferrolin
