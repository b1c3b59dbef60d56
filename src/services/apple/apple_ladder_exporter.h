#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/errors.h"
#include "logic/price_point_ladder_export.h"
#include "models/ladder_values.h"
#include "services/support/task_helpers.h"

namespace ferrolin {

class AppleTransport;

// The products whose price points stand for the two ladder files: the ladders are the same for
// every product of a kind, only the ids differ.
struct AppleLadderProducts {
    std::string subscriptionId{};   // an auto-renewable subscription: the subscription ladders
    std::string inAppPurchaseId{};  // an in-app purchase: the non-renewing subscription ladders

    bool operator==(const AppleLadderProducts&) const = default;
};

// The ladders of every territory, in the territory list's order, in the shipped asset form.
struct ExportedAppleLadders {
    std::vector<AppleTerritory> subscription{};
    std::vector<AppleTerritory> nonRenewing{};

    bool operator==(const ExportedAppleLadders&) const = default;
};

// An export that cannot give complete ladders; nothing may be written. Text form: the message.
class LadderExportError : public MessageError {
public:
    using MessageError::MessageError;
};

// An export the caller stopped before it ended; nothing may be written.
class LadderExportCancelled : public LadderExportError {
public:
    using LadderExportError::LadderExportError;
};

// Reads the price-point ladders of every App Store territory from the user's own account. Only
// GETs, through the transport with the caller's token (its retries, rate-limit waits and
// in-flight sharing); nothing is written to the store. Lives on the event thread; work still
// running when the exporter is destroyed ends with OwnerDestroyedError.
class AppleLadderExporter {
public:
    // Reads in flight at once: enough to hide the latency of two reads per territory, and few
    // enough that App Store Connect's short-term limit on parallel requests of one key is not
    // reached. New reads start as earlier ones end.
    static constexpr std::size_t kConcurrentReads = 8;
    // The most price points App Store Connect lists in one page.
    static constexpr int kPricePointPageLimit = 8000;

    // Called once per territory when both its reads have ended: territories done, of how many,
    // and the territory's code.
    using Progress = std::function<void(std::size_t done, std::size_t total, const std::string& territory)>;
    // Asked before each read starts; true stops the export once the reads in flight have ended.
    using Cancelled = std::function<bool()>;

    // The transport is not owned and must outlive the exporter.
    explicit AppleLadderExporter(AppleTransport& transport);

    // The ids given, each checked to exist (a request failure, 404 included, propagates); an id
    // not given is found in the account: the first auto-renewable subscription, and the first
    // in-app purchase, of the apps in App Store Connect's order. Throws LadderExportError when
    // the account has no such product.
    [[nodiscard]] QCoro::Task<AppleLadderProducts> findProducts(std::string token,
                                                                std::optional<std::string> subscriptionId,
                                                                std::optional<std::string> inAppPurchaseId);

    // Both products' price points of every territory, one territory per read (filter[territory],
    // the largest page), at most kConcurrentReads at a time, with the territories' currencies
    // read once before; each ladder passes exportedTerritoryLadder(). Throws LadderExportError naming every territory whose reads
    // failed after their retries or whose answer is odd, once all reads have ended, and
    // LadderExportCancelled when `cancelled` said so.
    [[nodiscard]] QCoro::Task<ExportedAppleLadders> exportLadders(std::string token, AppleLadderProducts products,
                                                                  std::vector<AppStoreTerritory> territories,
                                                                  Progress progress = {}, Cancelled cancelled = {});

private:
    struct Run;

    [[nodiscard]] QCoro::Task<> readInTurn(Run* run);
    [[nodiscard]] QCoro::Task<ListedTerritoryLadder> readTerritory(std::string token, std::string path,
                                                                   std::string pointType, std::string territory);
    [[nodiscard]] QCoro::Task<std::optional<std::string>> firstSubscriptionOf(std::string token, std::string appId);
    [[nodiscard]] QCoro::Task<std::optional<std::string>> firstInAppPurchaseOf(std::string token, std::string appId);

    AppleTransport& transport_;
    Liveness liveness_{"AppleLadderExporter"};  // last, so that it dies first
};

}  // namespace ferrolin
