#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "services/apple/competitor_store_adapter.h"
#include "services/hosts.h"
#include "services/support/task_helpers.h"

namespace ferrolin {

class Clock;
class HttpClient;

// Reads a competitor's public App Store prices without credentials: the app's price per market
// from the public lookup ("/lookup?id=<app>&country=<market>") and its in-app purchase rows
// from the app's public web page ("/<market>/app/id<app>"). Lookups run 5 at a time, then
// pages 3 at a time; every request is bounded by the time-out.
class AppleCompetitorStoreAdapter : public CompetitorStoreAdapter {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{15000};
    static constexpr std::size_t kLookupChunkSize = 5;
    static constexpr std::size_t kPageChunkSize = 3;

    // The client and the clock are not owned and must outlive every run. A run still going when
    // the adapter is destroyed stops before its next request and fails with a StateError.
    AppleCompetitorStoreAdapter(HttpClient& client, const Clock& clock,
                                std::chrono::milliseconds timeout = kDefaultTimeout,
                                std::string lookupBaseUrl = std::string(kAppStoreLookupBaseUrl),
                                std::string webBaseUrl = std::string(kAppStoreWebBaseUrl));

    [[nodiscard]] QCoro::Task<CompetitorFetchResult> fetch(std::string appId, std::vector<std::string> markets,
                                                           bool includeAppPrices, bool includeIapPrices,
                                                           CompetitorFetchProgressCallback onProgress) override;

    // Runs `task` for the items in consecutive chunks of `chunkSize`: every task of a chunk at
    // once, the next chunk only when the whole chunk is done. `onDone` is called with each item
    // as its task completes; the results come back in item order. A failed task fails the whole
    // call once its chunk is done.
    template <typename Item, typename Result>
    [[nodiscard]] static QCoro::Task<std::vector<Result>>
    inChunks(std::vector<Item> items, std::function<QCoro::Task<Result>(Item)> task,
             std::function<void(const Item&)> onDone, std::size_t chunkSize = kLookupChunkSize);

    // The in-app purchase rows of an App Store page, in page order, each name and price text
    // once. Never throws; markup that does not follow the page's pattern gives no rows.
    [[nodiscard]] static std::vector<IAPItem> parseIapItems(std::string_view html, std::string_view market);
    // The text without anything that looks like a tag.
    [[nodiscard]] static std::string stripHtml(std::string_view text);
    // Decodes &amp; first, then &quot; &#39; &#x27; &lt; &gt; &nbsp;; no other entity.
    [[nodiscard]] static std::string decodeHtmlEntities(std::string_view text);

    struct ParsedPrice {
        double amount = 0.0;
        std::string currency{};
        bool operator==(const ParsedPrice&) const = default;
    };
    // The amount and currency of a displayed price ("1.234,56 €", "$1,234.56"): the currency
    // from the text, else from the market; none without a currency, without digits, or for a
    // negative or unreadable amount.
    [[nodiscard]] static std::optional<ParsedPrice> parseFormattedPrice(std::string_view text, std::string_view market);
    // A three-letter code standing as a word, else the first symbol of the symbol table found.
    [[nodiscard]] static std::optional<std::string> currencyFromFormattedPrice(std::string_view text);
    [[nodiscard]] static std::optional<std::string> currencyForCountry(std::string_view market);

private:
    template <typename Item, typename Result>
    static QCoro::Task<Result> reportWhenDone(QCoro::Task<Result> task, Item item,
                                              std::function<void(const Item&)> onDone);

    [[nodiscard]] QCoro::Task<CompetitorCountryResult> fetchCountry(std::string appId, std::string market);
    [[nodiscard]] QCoro::Task<CompetitorIapCountryResult> fetchIapCountry(std::string appId, std::string market);
    // One market's request for inChunks; throws StateError once the adapter is gone, so a run
    // whose adapter was destroyed starts no further batch.
    template <typename Result>
    [[nodiscard]] std::function<QCoro::Task<Result>(std::string)>
    perMarket(QCoro::Task<Result> (AppleCompetitorStoreAdapter::*fetchMarket)(std::string, std::string),
              std::string appId);

    HttpClient& client_;
    const Clock& clock_;
    std::chrono::milliseconds timeout_;
    std::string lookupBaseUrl_;
    std::string webBaseUrl_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

template <typename Item, typename Result>
QCoro::Task<Result> AppleCompetitorStoreAdapter::reportWhenDone(QCoro::Task<Result> task, Item item,
                                                                std::function<void(const Item&)> onDone)
{
    Result result = co_await task;
    if (onDone) {
        onDone(item);
    }
    co_return std::move(result);
}

template <typename Item, typename Result>
QCoro::Task<std::vector<Result>>
AppleCompetitorStoreAdapter::inChunks(std::vector<Item> items, std::function<QCoro::Task<Result>(Item)> task,
                                      std::function<void(const Item&)> onDone, std::size_t chunkSize)
{
    const std::size_t size = chunkSize == 0 ? 1 : chunkSize;
    std::vector<Result> results;
    results.reserve(items.size());
    for (std::size_t start = 0; start < items.size(); start += size) {
        const std::size_t end = std::min(items.size(), start + size);
        std::vector<QCoro::Task<Result>> chunk;
        chunk.reserve(end - start);
        for (std::size_t i = start; i < end; ++i) {
            chunk.push_back(reportWhenDone<Item, Result>(task(items[i]), items[i], onDone));
        }
        std::vector<Result> done = co_await whenAll(std::move(chunk));
        for (Result& result : done) {
            results.push_back(std::move(result));
        }
    }
    co_return std::move(results);
}

}  // namespace ferrolin
