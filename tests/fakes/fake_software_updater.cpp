/*
 * Records each SoftwareUpdater call a test makes and lets the test push listener events by hand.
 * The listener list is the only link between the two sides, so the send calls reach just the
 * listeners that were added and not yet removed. Scripted failure texts make setFeedUrl or
 * checkForUpdates throw MessageError.
 */
#include "fakes/fake_software_updater.h"

#include "foundation/errors.h"

namespace ferrolin {

void FakeSoftwareUpdater::addListener(SoftwareUpdaterListener& listener)
{
    ++addListenerCount_;
    listeners_.add(listener);
}

void FakeSoftwareUpdater::removeListener(SoftwareUpdaterListener& listener)
{
    listeners_.remove(listener);
}

void FakeSoftwareUpdater::setFeedUrl(const std::string& url)
{
    // The URL is recorded before the scripted failure is thrown, so feedUrls() also lists attempts
    // that failed.
    feedUrls_.push_back(url);
    if (feedUrlFailure) {
        throw MessageError(*feedUrlFailure);
    }
}

void FakeSoftwareUpdater::setScheduledCheckInterval(std::chrono::seconds interval)
{
    checkIntervals_.push_back(interval);
}

void FakeSoftwareUpdater::checkForUpdates()
{
    // The call is counted before the failure or onCheck runs, so a throwing check still counts and
    // onCheck already sees its own call.
    ++checkCount_;
    if (checkFailure) {
        throw MessageError(*checkFailure);
    }
    if (onCheck) {
        onCheck();
    }
}

void FakeSoftwareUpdater::sendCheckingForUpdate()
{
    listeners_.notify([](SoftwareUpdaterListener& listener) { listener.onUpdaterCheckingForUpdate(); });
}

void FakeSoftwareUpdater::sendUpdateAvailable(const AppcastItem& item)
{
    listeners_.notify([&item](SoftwareUpdaterListener& listener) { listener.onUpdaterUpdateAvailable(item); });
}

void FakeSoftwareUpdater::sendUpdateNotAvailable(const std::optional<std::string>& error)
{
    listeners_.notify([&error](SoftwareUpdaterListener& listener) { listener.onUpdaterUpdateNotAvailable(error); });
}

void FakeSoftwareUpdater::sendUpdateDownloaded(const AppcastItem& item)
{
    listeners_.notify([&item](SoftwareUpdaterListener& listener) { listener.onUpdaterUpdateDownloaded(item); });
}

void FakeSoftwareUpdater::sendBeforeQuitForUpdate(const AppcastItem& item)
{
    listeners_.notify([&item](SoftwareUpdaterListener& listener) { listener.onUpdaterBeforeQuitForUpdate(item); });
}

void FakeSoftwareUpdater::sendError(const std::optional<std::string>& error)
{
    listeners_.notify([&error](SoftwareUpdaterListener& listener) { listener.onUpdaterError(error); });
}

}  // namespace ferrolin
