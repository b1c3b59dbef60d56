/*
 * Sorts price candidates read from the store into two maps keyed by territory code, current and
 * upcoming, and keeps one candidate per code in each. Candidates enter through
 * offerPriceCandidate, which routes each one by its isCurrent flag. keepPriceCandidate then
 * decides whether the arrival replaces the candidate already held. currentOrUpcomingPrices merges
 * the two maps into one price list, preferring the current entry of a code over its upcoming one.
 */
#include "logic/price_candidate.h"

#include <set>
#include <utility>

namespace ferrolin {
namespace {

bool replacesHeld(const PriceCandidate& held, const PriceCandidate& incoming, bool isUpcomingBucket)
{
    // If either side has no start date, the newcomer wins: an undated arrival displaces a dated
    // one, and any arrival displaces an undated one.
    if (!held.startDate || !incoming.startDate) {
        return true;
    }
    // Example: an upcoming bucket holding a start of 1 March receives one starting 1 February;
    // isBefore holds, so the nearer price replaces it. The current bucket keeps the later start
    // instead.
    return isUpcomingBucket ? incoming.startDate->isBefore(*held.startDate)
                            : incoming.startDate->isAfter(*held.startDate);
}

}  // namespace

bool isCurrentAt(const std::optional<DateTime>& startDate, const DateTime& now)
{
    // A missing start date counts as current.
    return !startDate || !startDate->isAfter(now);
}

void keepPriceCandidate(PriceCandidateMap& bucket, const std::string& key, PriceCandidate candidate,
                        bool isUpcomingBucket)
{
    const auto held = bucket.find(key);
    if (held == bucket.end()) {
        bucket.emplace(key, std::move(candidate));
    } else if (replacesHeld(held->second, candidate, isUpcomingBucket)) {
        held->second = std::move(candidate);
    }
}

void offerPriceCandidate(PriceCandidateBuckets& buckets, const std::string& key, PriceCandidate candidate)
{
    // The flag is copied out first because the order of argument evaluation is unspecified, and
    // the by-value parameter may be move-constructed before the ternary reads it.
    const bool isCurrent = candidate.isCurrent;
    keepPriceCandidate(isCurrent ? buckets.current : buckets.upcoming, key, std::move(candidate), !isCurrent);
}

std::vector<StorePrice> currentOrUpcomingPrices(const PriceCandidateMap& current, const PriceCandidateMap& upcoming)
{
    // A std::set collects each code once, in ascending order, and that order becomes the order of
    // the returned prices.
    std::set<std::string> codes;
    for (const auto& [code, candidate] : current) {
        codes.insert(code);
    }
    for (const auto& [code, candidate] : upcoming) {
        codes.insert(code);
    }
    std::vector<StorePrice> prices;
    prices.reserve(codes.size());
    for (const std::string& code : codes) {
        const auto now = current.find(code);
        // at cannot throw here, because a code absent from current must have come from upcoming.
        prices.push_back(now != current.end() ? now->second.price : upcoming.at(code).price);
    }
    return prices;
}

std::vector<StorePrice> currentOrUpcomingPrices(const PriceCandidateBuckets& buckets)
{
    return currentOrUpcomingPrices(buckets.current, buckets.upcoming);
}

}  // namespace ferrolin
