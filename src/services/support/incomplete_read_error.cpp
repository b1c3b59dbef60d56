/*
 * Builds the error's text from its fields before storing them, with helpers that count in the
 * right singular or plural and word the cause by the kind of stop.
 */
#include "services/support/incomplete_read_error.h"

#include <utility>

namespace ferrolin {
namespace {

std::string counted(std::size_t count, const char* one, const char* many)
{
    // For example, 1 gives "1 page" and 0 gives "0 items".
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string whyStopped(IncompleteReadError::Stop stop, int pagesRead, int cap, const std::exception_ptr& failure)
{
    switch (stop) {
    case IncompleteReadError::Stop::otherHost:
        return "the next page is on another host";
    case IncompleteReadError::Stop::loop:
        return "the next page is one already read";
    case IncompleteReadError::Stop::pageCap:
        return "more pages follow the " + std::to_string(cap) + " it may read";
    case IncompleteReadError::Stop::pageFailed:
        // pageFailed leaves the switch for the line after it, which also catches a value outside
        // the enumerators.
        break;
    }
    // The failed page is the one after the last read: with 3 pages read this gives "page 4 failed:
    // " followed by the failure's text.
    return "page " + std::to_string(pagesRead + 1) + " failed: " + errorText(failure);
}

std::string messageOf(const std::string& collection, int pagesRead, std::size_t itemsRead,
                      IncompleteReadError::Stop stop, int cap, const std::exception_ptr& failure)
{
    return "The read of " + collection + " stopped after "
        + counted(static_cast<std::size_t>(pagesRead), "page", "pages") + " and " + counted(itemsRead, "item", "items")
        + ": " + whyStopped(stop, pagesRead, cap, failure) + ".";
}

}  // namespace

// The base class is built first, so messageOf reads collection before the member initializers move
// it away.
IncompleteReadError::IncompleteReadError(std::string collection, int pagesRead, std::size_t itemsRead, Stop stop,
                                         int cap, std::exception_ptr failure)
    : MessageError(messageOf(collection, pagesRead, itemsRead, stop, cap, failure))
    , collection_(std::move(collection))
    , pagesRead_(pagesRead)
    , itemsRead_(itemsRead)
    , stop_(stop)
    , failure_(std::move(failure))
{ }

}  // namespace ferrolin
