#pragma once

#include <chrono>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

namespace ferrolin {

// Long work over many items on the event thread (a preview of tens of thousands of template
// rows) runs in slices: after each item the caller asks whether the slice has run its time and,
// if so, awaits `nextTurn()`, which lets the loop paint and handle input before the work goes on.
// It measures real time on purpose: the injected Clock is virtual in tests, and a slice is about
// how long the window has not answered, not about the application's notion of now.
class TimeSlice {
public:
    // Well under a frame's worth of time on a slow machine, so that input and painting keep up
    // while the cost of the extra turns stays small.
    static constexpr std::chrono::milliseconds kDefaultLength{8};

    explicit TimeSlice(std::chrono::milliseconds length = kDefaultLength)
        : length_(length)
    { }

    [[nodiscard]] bool spent() const { return std::chrono::steady_clock::now() - started_ >= length_; }

    // One event-loop turn (a zero-length timer fires after the events already queued), then a
    // new slice.
    [[nodiscard]] QCoro::Task<> nextTurn()
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        started_ = std::chrono::steady_clock::now();
    }

private:
    std::chrono::milliseconds length_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

}  // namespace ferrolin
