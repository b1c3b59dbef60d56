#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ferrolin {

// One entry of the update feed as the updater announces it.
struct AppcastItem {
    std::optional<std::string> displayVersion{};
    std::optional<std::string> version{};

    bool operator==(const AppcastItem&) const = default;
};

// What the updater tells about its work. Every event arrives on the event thread, possibly from
// inside a call to the updater.
class SoftwareUpdaterListener {
public:
    virtual ~SoftwareUpdaterListener() = default;

    virtual void onUpdaterCheckingForUpdate() = 0;
    virtual void onUpdaterUpdateAvailable(const AppcastItem& item) = 0;
    // The error text, when present, tells why no update was found.
    virtual void onUpdaterUpdateNotAvailable(const std::optional<std::string>& error) = 0;
    virtual void onUpdaterUpdateDownloaded(const AppcastItem& item) = 0;
    virtual void onUpdaterBeforeQuitForUpdate(const AppcastItem& item) = 0;
    virtual void onUpdaterError(const std::optional<std::string>& error) = 0;
};

// The listeners of one updater, told of each event in the order they were added.
class SoftwareUpdaterListeners {
public:
    void add(SoftwareUpdaterListener& listener) { listeners_.push_back(&listener); }
    void remove(SoftwareUpdaterListener& listener);
    [[nodiscard]] std::size_t size() const { return listeners_.size(); }
    // A listener removed while an earlier one handles the event is not told.
    void notify(const std::function<void(SoftwareUpdaterListener&)>& event) const;

private:
    std::vector<SoftwareUpdaterListener*> listeners_;
};

// The platform's update framework: it fetches the feed, shows its own windows, downloads,
// verifies, installs and relaunches. Operations that fail throw with an English message.
class SoftwareUpdater {
public:
    virtual ~SoftwareUpdater() = default;

    // False where the platform has no update framework: nothing else here then does anything.
    [[nodiscard]] virtual bool isAvailable() const = 0;
    // Whether the framework refuses an update that is not signed with the key built into this
    // program. Without it nothing downloaded may ever run.
    [[nodiscard]] virtual bool verifiesUpdateSignatures() const = 0;

    // The listener is not owned and must stay until it is removed.
    virtual void addListener(SoftwareUpdaterListener& listener) = 0;
    virtual void removeListener(SoftwareUpdaterListener& listener) = 0;
    virtual void setFeedUrl(const std::string& url) = 0;
    // Zero turns scheduled checks off.
    virtual void setScheduledCheckInterval(std::chrono::seconds interval) = 0;
    // A check the user asked for: the framework shows its progress and outcome in its own
    // windows, and the events follow.
    virtual void checkForUpdates() = 0;
};

// The updater of a platform without an update framework (and of any build that updates through
// a package manager or a store): reports itself unavailable, never contacts anything and never
// downloads or runs anything.
class UnavailableSoftwareUpdater : public SoftwareUpdater {
public:
    [[nodiscard]] bool isAvailable() const override { return false; }
    [[nodiscard]] bool verifiesUpdateSignatures() const override { return false; }
    void addListener(SoftwareUpdaterListener&) override { }
    void removeListener(SoftwareUpdaterListener&) override { }
    void setFeedUrl(const std::string&) override { }
    void setScheduledCheckInterval(std::chrono::seconds) override { }
    // Throws StateError: a caller that ignored isAvailable() must not take silence for an answer.
    void checkForUpdates() override;
};

}  // namespace ferrolin
