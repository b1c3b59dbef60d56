#pragma once

#include <QCoreApplication>

namespace ferrolin::test {

// Runs one turn of the event loop: the work queued before the call, not what it queues.
inline void runOneTurn()
{
    QCoreApplication::sendPostedEvents();
}

}  // namespace ferrolin::test
