#pragma once

#include <exception>

#include "services/http/http_client.h"

namespace ferrolin {

// How a request that failed with `error` ended (none: answered): a store's 429 turned it away,
// another store answer may have acted on it (the store holds what it held where it refused it),
// nothing of it reached the store where no connection could be opened, and otherwise it went out,
// or may have, and no answer came back (a dropped connection, a time-out, a failure of no known
// kind): the store may hold what it carried, and only reading it back tells. The writers read
// what a request did to the store from it; the retry loops, whether to send it again
// (maySendAgain).
[[nodiscard]] SendingEnd sendingEndOf(const std::exception_ptr& error);

}  // namespace ferrolin
