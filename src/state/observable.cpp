/*
 * An Observable is a QObject that emits changed() when its state changes.
 */
#include "state/observable.h"

namespace ferrolin {

Observable::Observable(QObject* parent)
    : QObject(parent)
{ }

}  // namespace ferrolin
