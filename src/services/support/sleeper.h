#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

namespace ferrolin {

class Sleeper {
public:
    virtual ~Sleeper() = default;
    [[nodiscard]] virtual QCoro::Task<> sleep(std::chrono::milliseconds delay) = 0;
    // A wait one operation does for a store (WaitBudget::owner; empty: none named). A sleeper
    // that shows waits shows it on that operation alone; any other simply waits.
    [[nodiscard]] virtual QCoro::Task<> sleepOnBehalfOf(std::chrono::milliseconds delay, std::string operation)
    {
        static_cast<void>(operation);
        return sleep(delay);
    }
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
    [[nodiscard]] QCoro::Task<> sleepOnBehalfOf(std::chrono::milliseconds delay, std::string operation) override;
    [[nodiscard]] const std::vector<std::chrono::milliseconds>& waits() const { return waits_; }
    // The operation each wait was done for, "" where none was named; one per wait.
    [[nodiscard]] const std::vector<std::string>& owners() const { return owners_; }

private:
    std::vector<std::chrono::milliseconds> waits_;
    std::vector<std::string> owners_;
};

}  // namespace ferrolin
