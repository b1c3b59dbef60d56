#pragma once

#include <QColor>
#include <QFrame>

#include "ui/design_system/toast_kind.h"

class QLabel;

namespace ferrolin {

// One floating toast: the kind's icon, a 12-pixel gap and the message, on the kind's colour.
// Placed and closed by its host; see NotificationService.
class AppToast : public QFrame {
    Q_OBJECT
public:
    AppToast(ToastKind kind, const QString& message, QWidget* parent = nullptr);

    [[nodiscard]] ToastKind kind() const { return kind_; }
    [[nodiscard]] QString message() const;
    [[nodiscard]] QColor backgroundColor() const { return background_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ToastKind kind_;
    QColor background_;
    QLabel* message_;
};

}  // namespace ferrolin
