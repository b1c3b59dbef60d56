#pragma once

#include <exception>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fakes/apple_client_harness.h"
#include "fakes/fake_subscription_prices.h"
#include "fakes/memory_asset_bundle.h"
#include "fakes/static_price_point_asset.h"
#include "fakes/task_test_support.h"
#include "foundation/json.h"
#include "models/iso_mappings.h"
#include "models/pricing_models.h"
#include "services/apple/apple_price_update_exception.h"
#include "services/apple/apple_static_price_points.h"
#include "services/apple/apple_subscription_price_writer.h"

// A subscription price writer against the fake App Store Connect, and the rows and outcomes its
// tests compare. Test files take the names they use with using-declarations inside a namespace
// of their own, so that a unity batch never meets two `row` helpers in one namespace.

namespace ferrolin::subscription_writer_test {

inline constexpr const char* kSubscriptionId = "6450000001";
inline constexpr const char* kEntityId = "com.example.app|subscription|6450000001";
inline constexpr const char* kNoPlan = "Neither subscription plan is available in this territory.";
inline constexpr const char* kStopped = "Not written: the write stopped after an earlier territory failed.";

struct Progress {
    int completed;
    int total;
    std::optional<std::string> territory;
    bool operator==(const Progress&) const = default;
};

inline TerritoryPricing row(const std::string& territory, std::optional<double> oldPrice, double newPrice)
{
    TerritoryPricing pricing;
    pricing.countryCode = territory;
    pricing.iso3Code = territory;
    pricing.currencyCode = "EUR";
    if (oldPrice) {
        pricing.oldPricePoint = ApplePricePoint{.id = "old", .customerPrice = *oldPrice};
    }
    pricing.newPricePoint = ApplePricePoint{.id = "new", .customerPrice = newPrice};
    return pricing;
}

// Written from the day the store took: by default the first day it takes at the rig's clock.
inline TerritoryWriteOutcome written(const std::string& territory, DateTime start = DateTime::utc(2026, 3, 2))
{
    return TerritoryWriteOutcome{.iso3Code = territory,
                                 .state = WriteLineState::written,
                                 .reason = std::nullopt,
                                 .cause = std::nullopt,
                                 .startDate = start};
}

inline TerritoryWriteOutcome failed(const std::string& territory, const std::string& reason,
                                    std::optional<FailureCause> cause = std::nullopt)
{
    return TerritoryWriteOutcome{
        .iso3Code = territory, .state = WriteLineState::refused, .reason = reason, .cause = cause};
}

inline FailureCause httpStatus(int status)
{
    return FailureCause{.kind = FailureKind::httpStatus, .httpStatus = status, .retryAfter = std::nullopt};
}

inline TerritoryWriteOutcome notAttempted(const std::string& territory, const std::string& reason)
{
    return TerritoryWriteOutcome{.iso3Code = territory, .state = WriteLineState::notAttempted, .reason = reason};
}

inline std::vector<std::string> firstTerritories(std::size_t count)
{
    std::vector<std::string> territories;
    for (std::size_t i = 0; i < count; ++i) {
        territories.emplace_back(iso2ToIso3[i].iso3);
    }
    return territories;
}

// The outcome of a write: the returned outcomes, or the exception's text and outcomes.
struct WriteResult {
    std::vector<TerritoryWriteOutcome> outcomes;
    std::string error;
    std::exception_ptr failure{};  // the ApplePriceUpdateException, as a caller catches it
};

// A writer against the fake server with one subscription whose static ladders the test sets.
struct WriterRig {
    // Each territory has a current UPFRONT price of 4.99 since 2025 and the standard static
    // ladder; with future prices, also an UPFRONT price of 6.99 from 2026-06-01.
    void addTerritories(const std::vector<std::string>& territories, bool withFuturePrices)
    {
        std::map<std::string, std::vector<double>> ladders;
        for (const std::string& territory : territories) {
            store.addPrice("current-" + territory, territory, "UPFRONT", 4.99, "2025-01-01");
            if (withFuturePrices) {
                store.addPrice("future-" + territory, territory, "UPFRONT", 6.99, "2026-06-01");
            }
            ladders[territory] = standardSubscriptionLadder();
        }
        setStaticLadders(ladders);
    }

    // The built-in table and the store's price points of this subscription list the same prices.
    void setStaticLadders(const std::map<std::string, std::vector<double>>& ladders)
    {
        assets.put(AppleStaticPricePoints::kAssetKey, staticPricePointAsset(ladders));
        for (const auto& [territory, prices] : ladders) {
            store.addPricePoints(territory, prices);
        }
    }

    // The id the store gave the territory's point at the price.
    [[nodiscard]] std::string pointId(const std::string& territory, double price)
    {
        return store.pricePointId(territory, price);
    }

    WriteResult write(std::vector<TerritoryPricing> rows, bool preserveCurrentPrice = false,
                      DateTime start = DateTime::utc(2026, 3, 1), std::string entityId = kEntityId)
    {
        PricingEntity entity;
        entity.id = std::move(entityId);
        entity.type = EntityType::subscription;
        const auto onProgress = [this](int completed, int total, std::optional<std::string> territory) {
            progress.push_back(Progress{completed, total, std::move(territory)});
            inFlightAtProgress.push_back(harness.server.inFlight());
        };
        WriteResult result;
        try {
            result.outcomes = waitFor(writer.applySubscriptionPriceChanges(
                entity, harness.token(), onProgress, preserveCurrentPrice, std::move(rows), start));
        } catch (const ApplePriceUpdateException& error) {
            result.outcomes = error.outcomes();
            result.error = error.what();
            result.failure = std::current_exception();
        }
        return result;
    }

    // The territories of the prices created, in the order the server created them.
    [[nodiscard]] std::vector<std::string> postedTerritories() const
    {
        std::vector<std::string> territories;
        for (const Json& body : store.postedBodies()) {
            territories.push_back(body["data"]["relationships"]["territory"]["data"]["id"].get<std::string>());
        }
        return territories;
    }
    // The start date of every POST sent, rejected ones included.
    [[nodiscard]] std::vector<std::string> sentStartDates() const
    {
        std::vector<std::string> dates;
        for (const FakeAscRequest& request : harness.server.requests()) {
            if (request.raw.method == "POST") {
                dates.push_back(request.jsonBody()["data"]["attributes"]["startDate"].get<std::string>());
            }
        }
        return dates;
    }

    AppleClientHarness harness;
    FakeSubscriptionPrices store{harness.server, kSubscriptionId};
    MemoryAssetBundle assets;
    AppleStaticPricePoints staticPricePoints{assets, "/nonexistent"};
    AppleSubscriptionPriceWriter writer{harness.transport(), harness.clock, staticPricePoints};
    std::vector<Progress> progress;
    // The requests still on their way to the server at each report of the progress.
    std::vector<int> inFlightAtProgress;
};

}  // namespace ferrolin::subscription_writer_test
