#pragma once

#include <chrono>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

namespace ferrolin {

// Long work over many items on the event thread (a preview of tens of thousands of template
// rows) runs in slices: before each item the caller asks whether the slice is spent and, if so,
// awaits `nextTurn()`, which lets the loop paint and handle input before the work goes on.
// A slice ends after its time or after `kMostItems` items, whichever comes first: time keeps the
// window answering on a slow machine, the count keeps a slice the same size on a fast one, so
// how much runs between two turns never depends on the machine (and a test can count it).
// It measures real time on purpose: the injected Clock is virtual in tests, and a slice is about
// how long the window has not answered, not about the application's notion of now.
class TimeSlice {
public:
    // Well under a frame's worth of time on a slow machine, so that input and painting keep up
    // while the cost of the extra turns stays small.
    static constexpr std::chrono::milliseconds kDefaultLength{8};
    // Enough items that a turn's own cost (a timer, a paint of what changed) stays small beside
    // theirs, few enough that the cheapest of them never fill a frame.
    static constexpr int kMostItems = 1000;

    explicit TimeSlice(std::chrono::milliseconds length = kDefaultLength)
        : length_(length)
    { }

    // Counts the item it is asked before: true when that item belongs to the next slice.
    [[nodiscard]] bool spent()
    {
        if (items_ >= kMostItems || std::chrono::steady_clock::now() - started_ >= length_) {
            return true;
        }
        ++items_;
        return false;
    }

    // One event-loop turn (a zero-length timer fires after the events already queued), then a
    // new slice, which the item that found the last one spent opens.
    [[nodiscard]] QCoro::Task<> nextTurn()
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        started_ = std::chrono::steady_clock::now();
        items_ = 1;
    }

private:
    std::chrono::milliseconds length_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    int items_ = 0;
};

}  // namespace ferrolin
