#pragma once

#include <QMetaObject>
#include <QObject>
#include <functional>
#include <utility>

#include "state/observable.h"

namespace ferrolin {

// Calls `onChange` in `receiver`'s context each time `source` says changed(); nothing after
// either object is destroyed. Returns the connection, for watchers that stop early.
template <typename OnChange>
QMetaObject::Connection watch(const Observable& source, const QObject* receiver, OnChange&& onChange)
{
    return QObject::connect(&source, &Observable::changed, receiver, std::forward<OnChange>(onChange));
}

// Runs `action` on a later turn of the event loop, after the events now queued (the current
// frame) have been handled; dropped when `context` is destroyed first. State uses it for
// everything that must not happen inside the call that caused it: a controller's first load,
// a coalesced recompute, the disposal of an unwatched instance, a screen publishing a choice
// made while it rebuilt.
void afterFrame(const QObject* context, std::function<void()> action);

}  // namespace ferrolin
