#pragma once

#include <concepts>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "services/support/task_helpers.h"
#include "state/async_value.h"
#include "state/observable.h"
#include "state/watch.h"

namespace ferrolin {

// State derived from a fixed list of other state. Whenever a dependency says changed(), one
// recompute is scheduled for the next event-loop turn, so several changes in one turn cost one
// recompute. Each recompute gets a generation number; a result (or failure) of an older
// generation that ends after a newer one started is dropped, so a slow computation never
// overwrites a newer value. While an asynchronous recompute runs, the value is loading and
// keeps the previous value.
//
// Two kinds, made by the two factories:
// - synchronous: `compute` returns the AsyncValue<T> itself (so it can be loading or in error
//   exactly when a dependency is); it runs once at creation and again after changes; a throw
//   becomes an error value;
// - asynchronous: `compute` returns a QCoro::Task<T>; it starts at creation (loading) and again
//   after changes.
// `compute` reads its dependencies (read, not watch: the list given here is what is watched). A
// task it returns must not capture: call a member coroutine or a free function with values.
//
//     auto total = Computed<double>::makeSync({&cart, &rates}, [&] {
//         return AsyncValue<double>::data(sum(cart.get(), rates.get()));
//     });
//
// The value says changed() only when it differs (==, when T has it).
template <typename T>
class Computed : public Observable {
    struct Tag { };

public:
    using SyncCompute = std::function<AsyncValue<T>()>;
    using AsyncCompute = std::function<QCoro::Task<T>()>;

    [[nodiscard]] static std::unique_ptr<Computed> makeSync(std::vector<const Observable*> dependencies,
                                                            SyncCompute compute, QObject* parent = nullptr)
    {
        return std::make_unique<Computed>(Tag{}, std::move(dependencies), std::move(compute), nullptr, parent);
    }
    [[nodiscard]] static std::unique_ptr<Computed> makeAsync(std::vector<const Observable*> dependencies,
                                                             AsyncCompute compute, QObject* parent = nullptr)
    {
        return std::make_unique<Computed>(Tag{}, std::move(dependencies), nullptr, std::move(compute), parent);
    }

    // Use makeSync or makeAsync.
    Computed(Tag, std::vector<const Observable*> dependencies, SyncCompute sync, AsyncCompute async, QObject* parent)
        : Observable(parent)
        , sync_(std::move(sync))
        , async_(std::move(async))
    {
        for (const Observable* dependency : dependencies) {
            watch(*dependency, this, [this] { invalidate(); });
        }
        recompute();
    }

    ~Computed() override
    {
        waiters_->owner = nullptr;
        resumeWaiters();
    }

    [[nodiscard]] const AsyncValue<T>& value() const { return value_; }
    // The number of recomputes started so far (1 after creation).
    [[nodiscard]] std::uint64_t generation() const { return generation_; }

    // Schedules one recompute for the next turn (several calls in one turn make one).
    void invalidate()
    {
        if (scheduled_) {
            return;
        }
        scheduled_ = true;
        afterFrame(this, [this] {
            scheduled_ = false;
            recompute();
        });
    }

    // For readers that are not screens: the value once it is no longer loading (a recompute
    // already scheduled is waited for too); rethrows its error. Throws OwnerDestroyedError when
    // the Computed is destroyed first.
    [[nodiscard]] QCoro::Task<T> future() { return awaitSettled(waiters_); }

private:
    struct Waiters {
        Computed* owner;
        std::vector<std::coroutine_handle<>> handles;
    };
    struct NextChange {
        Waiters* waiters;
        [[nodiscard]] bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { waiters->handles.push_back(handle); }
        void await_resume() const noexcept { }
    };

    static QCoro::Task<T> awaitSettled(std::shared_ptr<Waiters> waiters)
    {
        while (true) {
            Computed* owner = waiters->owner;
            if (owner == nullptr) {
                throw OwnerDestroyedError("Computed");
            }
            if (!owner->value_.isLoading() && !owner->scheduled_) {
                if (owner->value_.hasError()) {
                    std::rethrow_exception(owner->value_.error());
                }
                co_return T(*owner->value_.dataOrNull());
            }
            co_await NextChange{waiters.get()};
        }
    }

    void recompute()
    {
        const std::uint64_t generation = ++generation_;
        if (sync_) {
            try {
                publish(sync_());
            } catch (...) {
                publish(AsyncValue<T>::error(std::current_exception()));
            }
            return;
        }
        publish(AsyncValue<T>::reloading(value_));
        spawn(this, runAsync(generation), "Computed recompute");
    }

    QCoro::Task<> runAsync(std::uint64_t generation)
    {
        const Liveness::Token alive = liveness_.token();
        AsyncValue<T> result;
        try {
            T computed = co_await async_();
            result = AsyncValue<T>::data(std::move(computed));
        } catch (...) {
            result = AsyncValue<T>::error(std::current_exception());
        }
        if (!alive.alive() || generation != generation_) {
            co_return;
        }
        publish(std::move(result));
    }

    void publish(AsyncValue<T> value)
    {
        bool same = false;
        if constexpr (std::equality_comparable<T>) {
            same = value == value_;
        }
        value_ = std::move(value);
        if (!same) {
            emit changed();
        }
        if (!value_.isLoading() && !scheduled_) {
            resumeWaiters();
        }
    }

    void resumeWaiters()
    {
        // A resumed reader may wait again, which adds to a fresh list.
        const std::vector<std::coroutine_handle<>> handles = std::exchange(waiters_->handles, {});
        for (const std::coroutine_handle<> handle : handles) {
            handle.resume();
        }
    }

    SyncCompute sync_;
    AsyncCompute async_;
    AsyncValue<T> value_;
    std::uint64_t generation_ = 0;
    bool scheduled_ = false;
    std::shared_ptr<Waiters> waiters_ = std::make_shared<Waiters>(Waiters{this, {}});
    Liveness liveness_{"Computed"};  // last, so that it dies first
};

}  // namespace ferrolin
