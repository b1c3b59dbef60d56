#pragma once

namespace ferrolin {

// The platform's in-app review prompt. Start-up implements it over the host program; where the
// platform has none, it reports itself unavailable.
class AppReviewRequester {
public:
    virtual ~AppReviewRequester() = default;

    // Whether the platform can show its review prompt now.
    [[nodiscard]] virtual bool isAvailable() = 0;
    virtual void requestReview() = 0;
};

// A platform without a review prompt.
class UnavailableAppReviewRequester final : public AppReviewRequester {
public:
    [[nodiscard]] bool isAvailable() override { return false; }
    void requestReview() override { }
};

// Asks for the review prompt after a successful write: never in a direct-download macOS build,
// only when the platform offers it, and a failure of the platform is ignored.
void requestAppReview(AppReviewRequester& requester, bool directDownloadMacOS);

}  // namespace ferrolin
