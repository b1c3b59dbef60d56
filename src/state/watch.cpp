#include "state/watch.h"

namespace ferrolin {

void afterFrame(const QObject* context, std::function<void()> action)
{
    // A queued call is a posted event: it runs after the events already queued, and Qt drops it
    // with its receiver.
    QMetaObject::invokeMethod(const_cast<QObject*>(context), std::move(action), Qt::QueuedConnection);
}

}  // namespace ferrolin
