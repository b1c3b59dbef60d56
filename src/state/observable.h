#pragma once

#include <QObject>

namespace ferrolin {

// The one notification primitive of the state layer: every observable piece of state is an
// Observable and says changed() when what it holds is different.
class Observable : public QObject {
    Q_OBJECT
public:
    explicit Observable(QObject* parent = nullptr);

signals:
    void changed();
};

}  // namespace ferrolin
