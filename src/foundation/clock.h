#pragma once

#include "foundation/date_time.h"

namespace ferrolin {

class Clock {
public:
    virtual ~Clock() = default;
    // The current time in UTC.
    [[nodiscard]] virtual DateTime now() const = 0;
};

class SystemClock : public Clock {
public:
    [[nodiscard]] DateTime now() const override { return DateTime::nowUtc(); }
};

// A clock that stands still until a test moves it.
class FixedClock : public Clock {
public:
    explicit FixedClock(DateTime now)
        : now_(now.toUtc())
    { }
    [[nodiscard]] DateTime now() const override { return now_; }
    void set(DateTime now) { now_ = now.toUtc(); }
    void advanceSeconds(std::int64_t seconds) { now_ = now_.addSeconds(seconds); }

private:
    DateTime now_;
};

}  // namespace ferrolin
