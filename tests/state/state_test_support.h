#pragma once

#include <QCoreApplication>

namespace ferrolin::test {

// Runs one turn of the event loop: the work queued before the call, not what it queues.
inline void runOneTurn()
{
    QCoreApplication::sendPostedEvents();
}

// Runs turns while `pending()` holds, at most `turns` of them, and says whether it ended: a state
// that never settles then fails the test instead of holding it forever.
template <typename Pending>
[[nodiscard]] bool runTurnsWhile(Pending pending, int turns = 1000)
{
    for (int turn = 0; turn < turns && pending(); ++turn) {
        runOneTurn();
    }
    return !pending();
}

}  // namespace ferrolin::test
