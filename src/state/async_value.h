#pragma once

#include <exception>
#include <optional>
#include <utility>

#include "foundation/errors.h"
#include "services/support/safe_error.h"
#include "services/support/safe_error_service.h"

namespace ferrolin {

// The value of asynchronous state: loading, data or error. Loading may keep the value it had
// before, so a screen can go on showing it (dimmed) while it reloads; data and error are final.
// A plain value type: copy it, compare it, never mutate a shared one.
template <typename T>
class AsyncValue {
public:
    enum class Kind { loading, data, error };

    // Loading with nothing to show.
    AsyncValue() = default;

    [[nodiscard]] static AsyncValue loading(std::optional<T> previous = std::nullopt)
    {
        return AsyncValue(Kind::loading, std::move(previous), nullptr);
    }
    [[nodiscard]] static AsyncValue data(T value) { return AsyncValue(Kind::data, std::move(value), nullptr); }
    [[nodiscard]] static AsyncValue error(std::exception_ptr failure)
    {
        return AsyncValue(Kind::error, std::nullopt, std::move(failure));
    }
    // Loading that keeps what `current` shows (its data, or the value it kept while loading).
    [[nodiscard]] static AsyncValue reloading(const AsyncValue& current) { return loading(current.value_); }

    [[nodiscard]] Kind kind() const { return kind_; }
    [[nodiscard]] bool isLoading() const { return kind_ == Kind::loading; }
    [[nodiscard]] bool hasData() const { return kind_ == Kind::data; }
    [[nodiscard]] bool hasError() const { return kind_ == Kind::error; }

    // The data, or the previous value while loading; null in error and in a bare loading state.
    [[nodiscard]] const T* valueOrNull() const { return value_ ? &*value_ : nullptr; }
    // The data only (not a value kept while loading); null otherwise.
    [[nodiscard]] const T* dataOrNull() const { return hasData() ? &*value_ : nullptr; }
    // The data; rethrows the error; StateError while loading.
    [[nodiscard]] const T& requireValue() const
    {
        if (hasError()) {
            std::rethrow_exception(error_);
        }
        if (!hasData()) {
            throw StateError("The value is still loading.");
        }
        return *value_;
    }

    // The raw failure, for logs and for callers that rethrow it; never for a widget.
    [[nodiscard]] std::exception_ptr error() const { return error_; }
    // The failure in the form fit to show (SafeErrorService::sanitize); empty unless in error.
    // Screens put its code into a localized text; the raw error text may hold a store's answer.
    [[nodiscard]] std::optional<SafeError> safeError() const
    {
        return hasError() ? std::optional(SafeErrorService::sanitize(error_)) : std::nullopt;
    }

    // Errors compare by identity: the same failure published twice is equal.
    bool operator==(const AsyncValue&) const = default;

private:
    AsyncValue(Kind kind, std::optional<T> value, std::exception_ptr failure)
        : kind_(kind)
        , value_(std::move(value))
        , error_(std::move(failure))
    { }

    Kind kind_ = Kind::loading;
    std::optional<T> value_;
    std::exception_ptr error_;
};

}  // namespace ferrolin
