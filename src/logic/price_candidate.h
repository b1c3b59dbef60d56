#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/date_time.h"
#include "models/store_price.h"

namespace ferrolin {

// One candidate price of one territory read from the store.
struct PriceCandidate {
    StorePrice price{};
    std::optional<DateTime> startDate{};  // UTC; absent when the store gave none or it did not parse
    bool isCurrent = true;                // in effect at the moment of the read

    bool operator==(const PriceCandidate&) const = default;
};

// A candidate is current when it has no start or starts at or before now.
[[nodiscard]] bool isCurrentAt(const std::optional<DateTime>& startDate, const DateTime& now);

// Territory code to the candidate kept for it.
using PriceCandidateMap = std::map<std::string, PriceCandidate>;

// Prices in effect and prices still to come, one candidate per territory in each.
struct PriceCandidateBuckets {
    PriceCandidateMap current{};
    PriceCandidateMap upcoming{};

    bool operator==(const PriceCandidateBuckets&) const = default;
};

// Keeps one candidate per key: the first one; an undated one replaces or is replaced by whatever
// comes; between dated ones the current bucket keeps the latest start and the upcoming bucket the
// earliest.
void keepPriceCandidate(PriceCandidateMap& bucket, const std::string& key, PriceCandidate candidate,
                        bool isUpcomingBucket);

// Files the candidate into the bucket its isCurrent flag names.
void offerPriceCandidate(PriceCandidateBuckets& buckets, const std::string& key, PriceCandidate candidate);

// Every territory of either bucket, codes ascending: its current price, else its next one.
[[nodiscard]] std::vector<StorePrice> currentOrUpcomingPrices(const PriceCandidateMap& current,
                                                              const PriceCandidateMap& upcoming);
[[nodiscard]] std::vector<StorePrice> currentOrUpcomingPrices(const PriceCandidateBuckets& buckets);

}  // namespace ferrolin
