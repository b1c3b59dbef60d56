#include "services/support/safe_error_service.h"

#include <QRegularExpression>
#include <QString>
#include <initializer_list>
#include <optional>
#include <string>

#include "foundation/errors.h"
#include "foundation/text.h"

namespace ferrolin {
namespace {

// The published host of the Google Play Android Developer API; its "not enabled" answers name it.
constexpr std::string_view kAndroidPublisherHost = "androidpublisher.googleapis.com";

bool containsAny(std::string_view text, std::initializer_list<std::string_view> parts)
{
    for (const std::string_view part : parts) {
        if (contains(text, part)) {
            return true;
        }
    }
    return false;
}

SafeError safeError(std::string code, std::string message)
{
    return SafeError{.code = std::move(code), .message = std::move(message), .details = {}};
}

bool isDigitOrPoint(char c)
{
    return (c >= '0' && c <= '9') || c == '.';
}

// The status as a number of its own, not inside a longer number such as an id or a price.
bool containsStatus(std::string_view text, std::string_view status)
{
    for (std::size_t at = text.find(status); at != std::string_view::npos; at = text.find(status, at + 1)) {
        const std::size_t end = at + status.size();
        const bool startsAlone = at == 0 || !isDigitOrPoint(text[at - 1]);
        const bool endsAlone = end == text.size() || !isDigitOrPoint(text[end])
            || (text[end] == '.' && (end + 1 == text.size() || !isDigitOrPoint(text[end + 1])));
        if (startsAlone && endsAlone) {
            return true;
        }
    }
    return false;
}

SafeError timeoutError()
{
    return safeError("timeout", "Request timed out.");
}
SafeError rateLimitedError()
{
    return safeError("rate_limited", "Store rate limit reached.");
}
SafeError authorizationFailedError()
{
    return safeError("authorization_failed", "Store authorization failed.");
}
SafeError networkUnavailableError()
{
    return safeError("network_unavailable", "Store connection is unavailable.");
}
SafeError diskFullError()
{
    return safeError("disk_full", "The disk is full.");
}
SafeError localDataReadOnlyError()
{
    return safeError("local_data_read_only", "The data folder may not be written.");
}
SafeError localDataLockedError()
{
    return safeError("local_data_locked", "Another program holds the database.");
}
SafeError localDataUnavailableError()
{
    return safeError("local_data_unavailable", "The data on this computer could not be read or saved.");
}
SafeError keychainUnavailableError()
{
    return safeError("keychain_unavailable", "The system keychain is unavailable.");
}
SafeError storeServerError()
{
    return safeError("store_server_error", "The store failed to handle the request.");
}
SafeError storeRefusedError()
{
    return safeError("store_refused", "The store refused the request.");
}
SafeError storeSyncFailedError()
{
    return safeError("store_sync_failed", "Store sync could not be completed.");
}

SafeError googlePlayApiDisabled(std::string_view errorText)
{
    SafeError error = safeError("google_play_api_disabled",
                                "Google Play Android Developer API is disabled for the Google Cloud project.");
    // PCRE reads a long run of blanks or digits without recursing per character, which
    // std::regex does until the stack runs out.
    static const QRegularExpression kProjectNumber(QStringLiteral("project\\s+(\\d+)"),
                                                   QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match
        = kProjectNumber.match(QString::fromUtf8(errorText.data(), static_cast<qsizetype>(errorText.size())));
    if (match.hasMatch()) {
        error.details["project_number"] = match.captured(1).toStdString();
    }
    return error;
}

}  // namespace

SafeError SafeErrorService::sanitize(const std::exception& error)
{
    if (const std::optional<DatabaseFault> fault = databaseFaultOf(error)) {
        return sanitizeDatabaseFault(*fault);
    }
    return sanitizeText(errorText(error));
}

SafeError SafeErrorService::sanitize(const std::exception_ptr& error)
{
    if (const std::optional<DatabaseFault> fault = databaseFaultOf(error)) {
        return sanitizeDatabaseFault(*fault);
    }
    return sanitizeText(errorText(error));
}

SafeError SafeErrorService::sanitizeDatabaseFault(DatabaseFault fault)
{
    switch (fault) {
    case DatabaseFault::diskFull:
        return diskFullError();
    case DatabaseFault::notWritable:
        return localDataReadOnlyError();
    case DatabaseFault::locked:
        return localDataLockedError();
    case DatabaseFault::unreadable:
    case DatabaseFault::newerVersion:
    case DatabaseFault::other:
        break;
    }
    return localDataUnavailableError();
}

SafeError SafeErrorService::sanitizeText(std::string_view errorText)
{
    const std::string lower = toLowerAscii(errorText);
    if (contains(lower, kAndroidPublisherHost) && containsAny(lower, {"has not been used", "disabled"})) {
        return googlePlayApiDisabled(errorText);
    }
    // SQLite's and the system's own words for a write that found no room: the user can act on
    // that, while "store sync" would send them to the stores.
    if (containsAny(lower, {"database or disk is full", "no space left on device", "disk is full"})) {
        return diskFullError();
    }
    // SQLite's own failures (locked, damaged, unreadable): the data on this computer, not a store.
    if (containsAny(lower, {"database", "sqlite", "disk i/o error", "no such table"})) {
        return localDataUnavailableError();
    }
    // The keychain's own failures (none there, locked, no answer) are not the store's: the user
    // fixes them on this computer, so they keep their own code, even when they timed out.
    if (contains(lower, "keychain")) {
        return keychainUnavailableError();
    }
    if (containsAny(lower, {"timeout", "timed out"})) {
        return timeoutError();
    }
    if (containsStatus(lower, "429") || contains(lower, "rate limit")) {
        return rateLimitedError();
    }
    if (containsStatus(lower, "401") || containsStatus(lower, "403")
        || containsAny(lower, {"unauthorized", "forbidden"})) {
        return authorizationFailedError();
    }
    if (containsAny(lower, {"socket", "network", "connection"})) {
        return networkUnavailableError();
    }
    return storeSyncFailedError();
}

SafeError SafeErrorService::sanitizeCause(const FailureCause& cause)
{
    if (cause.isRateLimited()) {
        return rateLimitedError();
    }
    switch (cause.kind) {
    case FailureKind::httpStatus:
        if (cause.httpStatus == 401 || cause.httpStatus == 403) {
            return authorizationFailedError();
        }
        // A failure on the store's side may pass with time; a refusal needs the request changed.
        if (cause.httpStatus && *cause.httpStatus >= 500) {
            return storeServerError();
        }
        if (cause.httpStatus && *cause.httpStatus >= 400) {
            return storeRefusedError();
        }
        break;
    case FailureKind::timeout:
        return timeoutError();
    case FailureKind::network:
        return networkUnavailableError();
    case FailureKind::rateLimited:
    case FailureKind::other:
        break;
    }
    return storeSyncFailedError();
}

}  // namespace ferrolin
