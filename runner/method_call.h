#pragma once

#include <QCborValue>
#include <QString>

namespace ferrolin {

// One call on a method channel. Arguments are null when the caller passes none.
struct MethodCall {
    QString method;
    QCborValue arguments{QCborValue::Null};

    bool operator==(const MethodCall&) const = default;
};

}  // namespace ferrolin
