#pragma once

#include <cstddef>
#include <exception>
#include <string>

#include "foundation/errors.h"

namespace ferrolin {

// A paged read of a store's collection that could not reach its last page. What was read stays
// unused: a shorter list would be taken for the whole one (a schedule of 160 territories read as
// 25), so the read fails instead, naming how far it got and why it stopped. Text form:
// "The read of <collection> stopped after <n> page(s) and <m> item(s): <why>.", where <why> is
// "the next page is on another host", "the next page is one already read", "more pages follow
// the <cap> it may read" or "page <n + 1> failed: <that failure's text>".
class IncompleteReadError : public MessageError {
public:
    enum class Stop {
        otherHost,   // the next page's link leaves the store's host, which must never see the token
        loop,        // the next page is one already read, so the list would never end
        pageCap,     // more pages follow the most the read may take
        pageFailed,  // the next page's request failed (after its own retries)
    };

    // `cap` only for pageCap; `failure` only for pageFailed.
    IncompleteReadError(std::string collection, int pagesRead, std::size_t itemsRead, Stop stop, int cap = 0,
                        std::exception_ptr failure = nullptr);

    [[nodiscard]] const std::string& collection() const { return collection_; }
    [[nodiscard]] int pagesRead() const { return pagesRead_; }
    [[nodiscard]] std::size_t itemsRead() const { return itemsRead_; }
    [[nodiscard]] Stop stop() const { return stop_; }
    // The next page's own failure (pageFailed), so that what the store answered still names the
    // cause; empty otherwise.
    [[nodiscard]] const std::exception_ptr& failure() const { return failure_; }

private:
    std::string collection_;
    int pagesRead_ = 0;
    std::size_t itemsRead_ = 0;
    Stop stop_ = Stop::pageFailed;
    std::exception_ptr failure_;
};

}  // namespace ferrolin
