/*
 * Runs fire-and-forget tasks and awaits groups of void tasks, and tells an OwnerDestroyedError
 * apart from other failures. runSpawned awaits the task and turns any exception that escapes it
 * into a log line plus a platform error report, so nothing is rethrown. The context is held in a
 * QPointer, which becomes null when its object is destroyed, so the wrapper can note that without
 * touching the object.
 */
#include "services/support/task_helpers.h"

#include <QObject>
#include <QPointer>

#include "foundation/errors.h"
#include "foundation/log.h"
#include "services/support/error_hooks.h"

namespace ferrolin {

namespace {

QCoro::Task<> runSpawned(QPointer<QObject> context, bool hadContext, QCoro::Task<> task, std::string errorContext)
{
    try {
        co_await task;
    } catch (...) {
        std::string message = "Unhandled error in " + errorContext + ": " + errorText(std::current_exception());
        // hadContext tells a null context passed on purpose apart from one that was destroyed
        // while the task ran.
        if (hadContext && !context) {
            message += " (its owner was already destroyed)";
        }
        logError("Main", message);
        reportPlatformError(errorText(std::current_exception()), std::nullopt);
    }
}

}  // namespace

QCoro::Task<> whenAll(std::vector<QCoro::Task<>> tasks)
{
    std::exception_ptr firstFailure;
    for (auto& task : tasks) {
        try {
            // A failure does not stop the loop, so every later task is still awaited before the
            // first failure is rethrown.
            co_await task;
        } catch (...) {
            if (!firstFailure) {
                firstFailure = std::current_exception();
            }
        }
    }
    if (firstFailure) {
        std::rethrow_exception(firstFailure);
    }
}

bool isOwnerDestroyed(const std::exception_ptr& error)
{
    if (!error) {
        return false;
    }
    // Rethrowing and catching by type is the only way to test an exception_ptr's dynamic type.
    try {
        std::rethrow_exception(error);
    } catch (const OwnerDestroyedError&) {
        return true;
    } catch (...) {
        return false;
    }
}

void rethrowIfOwnerDestroyed(const std::exception_ptr& error)
{
    if (isOwnerDestroyed(error)) {
        std::rethrow_exception(error);
    }
}

void spawn(QObject* context, QCoro::Task<> task, std::string errorContext)
{
    // The wrapper's task is dropped on purpose: a QCoro task whose handle is gone runs to its
    // end and frees itself.
    runSpawned(context, context != nullptr, std::move(task), std::move(errorContext));
}

}  // namespace ferrolin
