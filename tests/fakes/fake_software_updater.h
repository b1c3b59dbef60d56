#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "services/software_updater.h"

namespace ferrolin {

// A SoftwareUpdater that records every call and sends the events a test asks for to its
// listeners. Failures of the settings and the check are scripted as error texts.
class FakeSoftwareUpdater : public SoftwareUpdater {
public:
    bool available = true;
    bool verifiesSignatures = true;
    // When set, the call throws MessageError with this text.
    std::optional<std::string> feedUrlFailure;
    std::optional<std::string> checkFailure;
    // Runs inside checkForUpdates(), after the call is counted: to answer synchronously.
    std::function<void()> onCheck;

    [[nodiscard]] bool isAvailable() const override { return available; }
    [[nodiscard]] bool verifiesUpdateSignatures() const override { return verifiesSignatures; }
    void addListener(SoftwareUpdaterListener& listener) override;
    void removeListener(SoftwareUpdaterListener& listener) override;
    void setFeedUrl(const std::string& url) override;
    void setScheduledCheckInterval(std::chrono::seconds interval) override;
    void checkForUpdates() override;

    [[nodiscard]] std::size_t listenerCount() const { return listeners_.size(); }
    [[nodiscard]] const std::vector<std::string>& feedUrls() const { return feedUrls_; }
    [[nodiscard]] const std::vector<std::chrono::seconds>& checkIntervals() const { return checkIntervals_; }
    [[nodiscard]] int checkCount() const { return checkCount_; }
    // Any call at all besides the two questions.
    [[nodiscard]] bool wasCalled() const
    {
        return addListenerCount_ > 0 || !feedUrls_.empty() || !checkIntervals_.empty() || checkCount_ > 0;
    }

    void sendCheckingForUpdate();
    void sendUpdateAvailable(const AppcastItem& item);
    void sendUpdateNotAvailable(const std::optional<std::string>& error = std::nullopt);
    void sendUpdateDownloaded(const AppcastItem& item);
    void sendBeforeQuitForUpdate(const AppcastItem& item);
    void sendError(const std::optional<std::string>& error);

private:
    SoftwareUpdaterListeners listeners_;
    int addListenerCount_ = 0;
    std::vector<std::string> feedUrls_;
    std::vector<std::chrono::seconds> checkIntervals_;
    int checkCount_ = 0;
};

}  // namespace ferrolin
