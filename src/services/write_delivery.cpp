/*
 * Sorts a failed store write by the type of its rethrown exception. Store API exceptions mean the
 * store answered, and HTTP errors split on whether the request may have reached the server.
 * Anything else counts as a lost answer. sendingEndOf refines this for resending by treating a 429
 * status as turned away.
 */
#include "services/write_delivery.h"

#include "services/apple/apple_api_exception.h"
#include "services/google/google_api_exception.h"
#include "services/http/http_error.h"

namespace ferrolin {

WriteDelivery writeDeliveryOf(const std::exception_ptr& error)
{
    if (!error) {
        return WriteDelivery::answered;
    }
    try {
        std::rethrow_exception(error);
    } catch (const AppleApiException&) {
        return WriteDelivery::answered;
    } catch (const GoogleApiException&) {
        return WriteDelivery::answered;
    } catch (const HttpError& e) {
        // A connection that could not be opened is notSent; a drop or time-out after sending is
        // answerLost.
        return e.mayHaveReachedServer() ? WriteDelivery::answerLost : WriteDelivery::notSent;
    } catch (...) {
        // Neither an answer nor a failure known to come before sending: what the store kept is
        // not known.
        return WriteDelivery::answerLost;
    }
}

SendingEnd sendingEndOf(const std::exception_ptr& error)
{
    if (!error) {
        return SendingEnd::answered;
    }
    try {
        std::rethrow_exception(error);
    } catch (const AppleApiException& e) {
        // Only exactly 429 is turned away; any other status is an answer the store may have acted
        // on.
        return e.statusCode() == 429 ? SendingEnd::turnedAway : SendingEnd::answered;
    } catch (const GoogleApiException& e) {
        return e.statusCode() == 429 ? SendingEnd::turnedAway : SendingEnd::answered;
    } catch (...) { }
    // Store exceptions were all handled above, so here writeDeliveryOf can only give notSent or
    // answerLost.
    return writeDeliveryOf(error) == WriteDelivery::notSent ? SendingEnd::notSent : SendingEnd::answerLost;
}

}  // namespace ferrolin
