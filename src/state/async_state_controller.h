#pragma once

#include <exception>
#include <string>
#include <utility>

#include <qcoro/qcorotask.h>

#include "services/support/task_helpers.h"
#include "state/async_value.h"
#include "state/observable.h"
#include "state/watch.h"

namespace ferrolin {

// A controller whose state is an AsyncValue<T>: screens read state() and call its operations.
// It is loading at creation and runs its first load() one event-loop turn later, so a reader
// that looks right after creating it sees loading, then data or error.
//
// A subclass implements load(), which reads its source and publishes through setState() (or
// publishRead(), for a read that gives the value or throws), and its own operations (write to
// the store first, then load() again; never patch the value in memory). setState() always says changed(), even for an equal value: after an operation the
// list is republished so that watchers rebuild and can show flags kept beside it.
//
//     class NotesController : public AsyncStateController<std::vector<Note>> {
//     public:
//         explicit NotesController(LocalDatabaseApi& db) : AsyncStateController("NotesController"), db_(db) { }
//         QCoro::Task<> load() override
//         {
//             setState(AsyncValue<std::vector<Note>>::loading());
//             publishRead([this] { return db_.loadNotes(); });
//             co_return;
//         }
//     };
//
// Coroutines of a subclass that suspend take liveness().token() first and check it after every
// co_await (the controller may be destroyed while they wait).
template <typename T>
class AsyncStateController : public Observable {
public:
    [[nodiscard]] const AsyncValue<T>& state() const { return state_; }

    // Reads the source again and publishes the result.
    [[nodiscard]] virtual QCoro::Task<> load() = 0;

    // Starts load() without waiting for it; a failure that escapes it is logged.
    void invalidate() { spawn(this, load(), name_ + ".load"); }

protected:
    // `name` names the controller in logs.
    explicit AsyncStateController(std::string name, QObject* parent = nullptr)
        : Observable(parent)
        , name_(std::move(name))
    {
        afterFrame(this, [this] { invalidate(); });
    }

    void setState(AsyncValue<T> state)
    {
        state_ = std::move(state);
        emit changed();
    }

    // Publishes what `read` returns as data, or what it throws as the error state.
    template <typename Read>
    void publishRead(Read&& read)
    {
        try {
            setState(AsyncValue<T>::data(std::forward<Read>(read)()));
        } catch (...) {
            setState(AsyncValue<T>::error(std::current_exception()));
        }
    }

    [[nodiscard]] const Liveness& liveness() const { return liveness_; }

private:
    std::string name_;
    AsyncValue<T> state_;
    Liveness liveness_{"AsyncStateController"};  // last, so that it dies first
};

}  // namespace ferrolin
