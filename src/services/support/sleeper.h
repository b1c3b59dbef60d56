#pragma once

#include <chrono>
#include <vector>

#include <qcoro/qcorotask.h>

namespace ferrolin {

class Sleeper {
public:
    virtual ~Sleeper() = default;
    [[nodiscard]] virtual QCoro::Task<> sleep(std::chrono::milliseconds delay) = 0;
};

// Waits on the event loop (QCoro::sleepFor).
class TimerSleeper : public Sleeper {
public:
    [[nodiscard]] QCoro::Task<> sleep(std::chrono::milliseconds delay) override;
};

// Records every requested wait and returns after yielding one event-loop turn, so tests run in
// virtual time while concurrent tasks still interleave.
class VirtualSleeper : public Sleeper {
public:
    [[nodiscard]] QCoro::Task<> sleep(std::chrono::milliseconds delay) override;
    [[nodiscard]] const std::vector<std::chrono::milliseconds>& waits() const { return waits_; }

private:
    std::vector<std::chrono::milliseconds> waits_;
};

}  // namespace ferrolin
