#include "runner/platform_software_updater.h"

#import <Foundation/Foundation.h>
#import <Sparkle/Sparkle.h>

#include <chrono>
#include <memory>
#include <optional>
#include <functional>
#include <string>

#include "foundation/errors.h"
#include "services/software_updater.h"

namespace ferrolin {
class SparkleSoftwareUpdater;
} // namespace ferrolin

// Forwards the framework's delegate calls to the C++ updater that owns it, and gives the framework
// the feed the application chose.
@interface FerrolinUpdaterDelegate : NSObject <SPUUpdaterDelegate>
@property(nonatomic, assign) ferrolin::SparkleSoftwareUpdater* owner;
@property(nonatomic, copy) NSString* feedURLString;
@end

namespace ferrolin {
namespace {

std::string toStdString(NSString* text)
{
    return text == nil ? std::string() : std::string(text.UTF8String);
}

NSString* toNSString(const std::string& text)
{
    return [NSString stringWithUTF8String:text.c_str()];
}

// The domain and code stay in the text: the service tells "no update" errors by them.
std::string updaterErrorText(NSError* error)
{
    return toStdString([NSString stringWithFormat:@"%@ (domain=%@, code=%ld)", error.localizedDescription,
                                                  error.domain, static_cast<long>(error.code)]);
}

AppcastItem appcastItem(SUAppcastItem* item)
{
    AppcastItem result;
    if (item.displayVersionString.length > 0) {
        result.displayVersion = toStdString(item.displayVersionString);
    }
    if (item.versionString.length > 0) {
        result.version = toStdString(item.versionString);
    }
    return result;
}

} // namespace

// The framework verifies each download with the EdDSA public key that it reads from the bundle's
// Info.plist. The build writes MACOS_UPDATE_PUBLIC_KEY there and compiles it in here, and the
// updater counts as verifying only when both are present and agree: an unsigned or wrongly signed
// update is then refused by the framework before anything of it runs.
class SparkleSoftwareUpdater : public SoftwareUpdater {
public:
    SparkleSoftwareUpdater()
        : delegate_([[FerrolinUpdaterDelegate alloc] init])
    {
        delegate_.owner = this;
    }

    ~SparkleSoftwareUpdater() override { delegate_.owner = nullptr; }

    [[nodiscard]] bool isAvailable() const override { return true; }

    [[nodiscard]] bool verifiesUpdateSignatures() const override
    {
        NSString* builtIn = [NSString stringWithUTF8String:FERROLIN_MACOS_UPDATE_PUBLIC_KEY];
        id bundled = [[NSBundle mainBundle] objectForInfoDictionaryKey:@"SUPublicEDKey"];
        return builtIn.length > 0 && [bundled isKindOfClass:[NSString class]] && [builtIn isEqualToString:bundled];
    }

    void addListener(SoftwareUpdaterListener& listener) override { listeners_.add(listener); }

    void removeListener(SoftwareUpdaterListener& listener) override { listeners_.remove(listener); }

    void setFeedUrl(const std::string& url) override { delegate_.feedURLString = toNSString(url); }

    void setScheduledCheckInterval(std::chrono::seconds interval) override
    {
        SPUUpdater* updater = started();
        updater.automaticallyChecksForUpdates = interval.count() > 0;
        if (interval.count() > 0) {
            updater.updateCheckInterval = static_cast<NSTimeInterval>(interval.count());
        }
    }

    void checkForUpdates() override
    {
        SPUUpdater* updater = started();
        if (!updater.canCheckForUpdates) {
            throw MessageError("The updater is busy with another update.");
        }
        listeners_.notify([](SoftwareUpdaterListener& listener) { listener.onUpdaterCheckingForUpdate(); });
        [updater checkForUpdates];
    }

    void notify(const std::function<void(SoftwareUpdaterListener&)>& event) const { listeners_.notify(event); }

private:
    // Started on first use, so that a build that is not configured never runs the framework.
    SPUUpdater* started()
    {
        if (updater_ != nil) {
            return updater_;
        }
        if (!verifiesUpdateSignatures()) {
            throw MessageError("MACOS_UPDATE_PUBLIC_KEY is not configured.");
        }
        NSBundle* bundle = [NSBundle mainBundle];
        SPUStandardUserDriver* userDriver = [[SPUStandardUserDriver alloc] initWithHostBundle:bundle delegate:nil];
        SPUUpdater* updater = [[SPUUpdater alloc] initWithHostBundle:bundle
                                                   applicationBundle:bundle
                                                          userDriver:userDriver
                                                            delegate:delegate_];
        NSError* error = nil;
        if (![updater startUpdater:&error]) {
            throw MessageError(error != nil ? updaterErrorText(error) : std::string("The updater could not start."));
        }
        userDriver_ = userDriver;
        updater_ = updater;
        return updater_;
    }

    FerrolinUpdaterDelegate* delegate_;
    SPUStandardUserDriver* userDriver_ = nil;
    SPUUpdater* updater_ = nil;
    SoftwareUpdaterListeners listeners_;
};

std::unique_ptr<SoftwareUpdater> createPlatformSoftwareUpdater()
{
    return std::make_unique<SparkleSoftwareUpdater>();
}

} // namespace ferrolin

@implementation FerrolinUpdaterDelegate

- (NSString*)feedURLStringForUpdater:(SPUUpdater*)updater
{
    return self.feedURLString;
}

- (void)updater:(SPUUpdater*)updater didFindValidUpdate:(SUAppcastItem*)item
{
    const ferrolin::AppcastItem found = ferrolin::appcastItem(item);
    [self send:[&found](ferrolin::SoftwareUpdaterListener& listener) { listener.onUpdaterUpdateAvailable(found); }];
}

- (void)updaterDidNotFindUpdate:(SPUUpdater*)updater error:(NSError*)error
{
    const std::optional<std::string> reason =
        error != nil ? std::optional<std::string>(ferrolin::updaterErrorText(error)) : std::nullopt;
    [self send:[&reason](ferrolin::SoftwareUpdaterListener& listener) { listener.onUpdaterUpdateNotAvailable(reason); }];
}

- (void)updater:(SPUUpdater*)updater didDownloadUpdate:(SUAppcastItem*)item
{
    const ferrolin::AppcastItem downloaded = ferrolin::appcastItem(item);
    [self send:[&downloaded](ferrolin::SoftwareUpdaterListener& listener) {
        listener.onUpdaterUpdateDownloaded(downloaded);
    }];
}

- (void)updater:(SPUUpdater*)updater willInstallUpdate:(SUAppcastItem*)item
{
    const ferrolin::AppcastItem installing = ferrolin::appcastItem(item);
    [self send:[&installing](ferrolin::SoftwareUpdaterListener& listener) {
        listener.onUpdaterBeforeQuitForUpdate(installing);
    }];
}

- (void)updater:(SPUUpdater*)updater didAbortWithError:(NSError*)error
{
    const std::optional<std::string> text =
        error != nil ? std::optional<std::string>(ferrolin::updaterErrorText(error)) : std::nullopt;
    [self send:[&text](ferrolin::SoftwareUpdaterListener& listener) { listener.onUpdaterError(text); }];
}

- (void)send:(const std::function<void(ferrolin::SoftwareUpdaterListener&)>&)event
{
    if (self.owner != nullptr) {
        self.owner->notify(event);
    }
}

@end
