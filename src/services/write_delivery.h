#pragma once

#include <exception>

#include "services/http/http_client.h"

namespace ferrolin {

// What a store write request that failed tells of its delivery.
// answered: the store answered (a refusal, a rate limit): it holds what it held.
// notSent: nothing of the request can have reached the store (no connection could be opened).
// answerLost: the request went out, or may have, and no answer came back (a dropped connection,
//   a time-out, a failure of no known kind): the store may hold what it carried, and only reading
//   it back tells.
enum class WriteDelivery { answered, notSent, answerLost };

[[nodiscard]] WriteDelivery writeDeliveryOf(const std::exception_ptr& error);

// How a request that failed with `error` ended, for maySendAgain: a store's 429 turned it away,
// another store answer may have acted on it, and a failure without an answer tells as
// writeDeliveryOf does.
[[nodiscard]] SendingEnd sendingEndOf(const std::exception_ptr& error);

}  // namespace ferrolin
