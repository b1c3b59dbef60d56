#pragma once

#include <QString>
#include <QtGlobal>
#include <chrono>

// GCC names the address sanitizer with a macro, Clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define FERROLIN_TEST_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FERROLIN_TEST_UNDER_SANITIZER 1
#endif
#endif

namespace ferrolin::test {

// How many times longer the same work takes in this build than in the plain Debug build that the
// timed bounds of tests are set for. The sanitizer build checks every load, store and arithmetic
// step, which makes each slice of the event thread's work several times longer. A bound on how
// long something takes is scaled by this; a count of steps, slices or requests never is.
// FERROLIN_TEST_TIME_SCALE (a number of at least 1) replaces it, for a machine slower still.
inline double timeScale()
{
    bool read = false;
    const double given = qEnvironmentVariable("FERROLIN_TEST_TIME_SCALE").toDouble(&read);
    if (read && given >= 1.0) {
        return given;
    }
#ifdef FERROLIN_TEST_UNDER_SANITIZER
    return 4.0;
#else
    return 1.0;
#endif
}

// A timed bound of a test, as long as this build needs it.
template <typename Rep, typename Period>
[[nodiscard]] std::chrono::milliseconds scaledBound(std::chrono::duration<Rep, Period> bound)
{
    const auto plain = std::chrono::duration_cast<std::chrono::duration<double, std::milli>>(bound);
    return std::chrono::milliseconds(static_cast<long long>(plain.count() * timeScale()));
}

// The same in whole milliseconds, as QTest::qWaitFor and the waits of QProcess take a bound.
template <typename Rep, typename Period>
[[nodiscard]] int scaledMs(std::chrono::duration<Rep, Period> bound)
{
    return static_cast<int>(scaledBound(bound).count());
}

}  // namespace ferrolin::test
