/*
 * Reads the user id from the store and, on first use, makes one from the clock and stores it.
 */
#include "services/support/user_id.h"

#include "foundation/clock.h"
#include "services/support/key_value_store.h"

namespace ferrolin {

std::string getUserId(KeyValueStore& store, const Clock& clock)
{
    if (std::optional<std::string> stored = store.getString(kUserIdKey)) {
        return *stored;
    }
    // A clock reading of 42 ms gives the id "42".
    const std::string userId = std::to_string(clock.now().millisecondsSinceEpoch());
    store.setString(kUserIdKey, userId);
    return userId;
}

}  // namespace ferrolin
