#include "services/sending_end.h"

#include "services/apple/apple_api_exception.h"
#include "services/google/google_api_exception.h"
#include "services/http/http_error.h"

namespace ferrolin {

SendingEnd sendingEndOf(const std::exception_ptr& error)
{
    if (!error) {
        return SendingEnd::answered;
    }
    try {
        std::rethrow_exception(error);
    } catch (const AppleApiException& e) {
        return sendingEndOfAnswer(e.statusCode());
    } catch (const GoogleApiException& e) {
        return sendingEndOfAnswer(e.statusCode());
    } catch (const HttpError& e) {
        return e.mayHaveReachedServer() ? SendingEnd::answerLost : SendingEnd::notSent;
    } catch (...) {
        // Neither an answer nor a failure known to come before sending: what the store kept is
        // not known.
        return SendingEnd::answerLost;
    }
}

}  // namespace ferrolin
