#pragma once

#include <exception>
#include <string_view>

#include "data/local_db/database_unavailable_error.h"
#include "models/failure_cause.h"
#include "services/support/safe_error.h"

namespace ferrolin {

// Turns any raw failure into a SafeError, so that no raw error text (which may hold a store's
// answer) reaches a view, a stored sync status or an audit entry. Stateless; never fails.
// Codes: google_play_api_disabled (detail "project_number" when the text names the project),
// disk_full, local_data_read_only, local_data_locked, local_data_unavailable, keychain_unavailable, timeout,
// rate_limited, authorization_failed, network_unavailable, store_server_error, store_refused, store_sync_failed.
// A failure of the local database is told by its fault (databaseFaultOf), as at start-up; its text
// alone tells only a full disk from any other failure of the data on this computer.
class SafeErrorService {
public:
    [[nodiscard]] static SafeError sanitize(const std::exception& error);
    // The code of a fault of the local database: disk_full, local_data_read_only, local_data_locked,
    // or local_data_unavailable for the others.
    [[nodiscard]] static SafeError sanitizeDatabaseFault(DatabaseFault fault);
    // An empty pointer or a non-standard exception reads as "Unknown error".
    [[nodiscard]] static SafeError sanitize(const std::exception_ptr& error);
    // The error's text form, as errorText() gives it. Status numbers count only as whole
    // numbers, so ids and prices that contain their digits do not.
    [[nodiscard]] static SafeError sanitizeText(std::string_view errorText);
    // A failure already read into its cause: 429 and rate limits, 401 and 403, time-outs and
    // network failures have their codes, as have the store's own failures (5xx: store_server_error)
    // and its other refusals (4xx: store_refused); anything else is store_sync_failed.
    [[nodiscard]] static SafeError sanitizeCause(const FailureCause& cause);
};

}  // namespace ferrolin
